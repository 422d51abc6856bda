// A small client of the window's bridge for the probe pages, in the messages the page itself
// sends: numbered calls answered by id, events handed to their listeners by name.
export function connect(bridge = window.grainledger) {
  const pending = new Map();
  const listeners = new Map();
  let nextId = 1;
  bridge.receive((message) => {
    if (message.type === 'answer') {
      const waiting = pending.get(message.id);
      if (!waiting) return;
      pending.delete(message.id);
      if (typeof message.error === 'string') waiting.reject(message.error);
      else waiting.resolve(message.ok);
    } else if (message.type === 'event') {
      for (const handler of [...(listeners.get(message.name) || [])]) handler(message.payload);
    }
  });
  const call = (message) => new Promise((resolve, reject) => {
    const id = nextId++;
    pending.set(id, { resolve, reject });
    bridge.post({ id, ...message });
  });
  return {
    invoke: (cmd, args = {}) => call({ kind: 'invoke', cmd, args }),
    shell: (op, args = {}) => call({ kind: 'shell', op, args }),
    listen(name, handler) {
      if (!listeners.has(name)) listeners.set(name, new Set());
      const entry = (payload) => handler(payload);
      listeners.get(name).add(entry);
      return () => listeners.get(name).delete(entry);
    },
    assetUrl: (path) => bridge.assetUrl(path),
  };
}
