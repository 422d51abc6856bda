import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { AlertModal, ConfirmModal, Modal } from "./Modal";

describe("Modal", () => {
  it("leaves nothing in the page while closed", () => {
    const { container } = render(
      <Modal isOpen={false} onClose={() => {}} title="T">
        body
      </Modal>,
    );
    expect(container.innerHTML).toBe("");
  });

  it("shows title and children, with extra classes on the box", () => {
    render(
      <Modal isOpen onClose={() => {}} title="Details" className="wide">
        <span>inner</span>
      </Modal>,
    );
    expect(screen.getByRole("heading", { level: 3 }).textContent).toBe("Details");
    expect(screen.getByText("inner")).toBeTruthy();
    expect(document.querySelector(".modal-content")!.className).toBe("modal-content wide");
  });

  it("closes on the overlay and the ×, never on a click inside the box", () => {
    const onClose = vi.fn();
    render(
      <Modal isOpen onClose={onClose} title="T">
        <button>inside</button>
      </Modal>,
    );
    fireEvent.click(screen.getByText("inside"));
    fireEvent.mouseDown(document.querySelector(".modal-content")!);
    fireEvent.click(document.querySelector(".modal-content")!);
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.click(document.querySelector(".modal-overlay")!);
    fireEvent.click(document.querySelector(".modal-close")!);
    expect(onClose).toHaveBeenCalledTimes(2);
  });
});

describe("ConfirmModal", () => {
  function open(props: Partial<Parameters<typeof ConfirmModal>[0]> = {}) {
    const onClose = vi.fn();
    const onConfirm = vi.fn();
    const calls: string[] = [];
    onClose.mockImplementation(() => calls.push("close"));
    onConfirm.mockImplementation(() => calls.push("confirm"));
    render(<ConfirmModal isOpen onClose={onClose} onConfirm={onConfirm} title="Delete?" message="Sure?" {...props} />);
    return { onClose, onConfirm, calls };
  }

  it("confirm calls onConfirm once, then onClose once", () => {
    const { calls } = open();
    fireEvent.click(screen.getByText("Confirm"));
    expect(calls).toEqual(["confirm", "close"]);
  });

  const cancels: [string, () => Element][] = [
    ["the cancel button", () => screen.getByText("Cancel")],
    ["the ×", () => document.querySelector(".modal-close")!],
    ["the overlay", () => document.querySelector(".modal-overlay")!],
  ];
  it.each(cancels)("%s only closes", (_, target) => {
    const { onClose, onConfirm } = open();
    fireEvent.click(target());
    expect(onConfirm).not.toHaveBeenCalled();
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("takes its texts and the danger style", () => {
    open({ confirmText: "Start Over", cancelText: "Keep", confirmButtonStyle: "danger" });
    expect(screen.getByText("Start Over").className).toBe("modal-button modal-button-danger");
    expect(screen.getByText("Keep").className).toBe("modal-button modal-button-secondary");
    expect(document.querySelector(".modal-content")!.classList.contains("modal-confirm")).toBe(true);
  });

  it("renders a message from outside as text, line breaks kept", () => {
    open({ message: "<b>Preset</b> & co\nsecond line" });
    const message = document.querySelector(".modal-message")!;
    expect(message.textContent).toBe("<b>Preset</b> & co\nsecond line");
    expect(message.querySelector("b")).toBeNull();
  });
});

describe("AlertModal", () => {
  it("defaults to an info alert with a primary OK", () => {
    const onClose = vi.fn();
    render(<AlertModal isOpen onClose={onClose} title="Note" message="Done" />);
    expect(document.querySelector(".modal-content")!.className).toBe("modal-content modal-alert modal-alert-info");
    const ok = screen.getByText("OK");
    expect(ok.className).toBe("modal-button modal-button-primary");
    fireEvent.click(ok);
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  const types = ["success", "warning", "error"] as const;
  it.each(types)("type %s marks the box", (type) => {
    render(<AlertModal isOpen onClose={() => {}} title="T" message="m" type={type} buttonText="Fine" />);
    expect(document.querySelector(`.modal-alert-${type}`)).not.toBeNull();
    expect(screen.getByText("Fine")).toBeTruthy();
  });
});
