// The page's command map against the program's own command table.
import { COMMAND_KEYS } from "../bridge/commands";
import { describeKeyMap } from "./keyMapCheck";

describeKeyMap("command map", {
  programArgs: ["commands"],
  pageKeys: COMMAND_KEYS,
  words: { missing: "served but missing from the page's map", page: "page sends", program: "program decodes" },
  namesEvery: "names every command the program serves, with its argument keys in order",
  namesNoOther: "names no command the program lacks",
});
