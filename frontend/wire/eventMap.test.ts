// The page's event map against the program's own event table.
import { EVENT_KEYS, FILE_DROP_EVENT, FILE_DROP_KEYS } from "../bridge/events";
import { describeKeyMap } from "./keyMapCheck";

describeKeyMap("event map", {
  programArgs: ["commands", "--events"],
  pageKeys: { ...EVENT_KEYS, [FILE_DROP_EVENT]: FILE_DROP_KEYS },
  words: { missing: "sent but missing from the page's map", page: "page reads", program: "program sends" },
  namesEvery: "names every event the program sends, with its payload keys in order",
  namesNoOther: "names no event the program lacks",
});
