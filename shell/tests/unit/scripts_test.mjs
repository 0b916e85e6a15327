// The shell's document-creation scripts as the executable embeds them (with the native side's tables
// written in at build time), run in their registration order in a fresh script context with a small
// stand-in for the document and for the web view's message handler. What a real web view adds (event
// dispatch across elements, the message handler's reply) is imitated only as far as the scripts use it.
//
//   HULL_SCRIPTS_DIR=build/test/shell/generated/js node --test shell/tests/unit/scripts_test.mjs

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import vm from 'node:vm';

// The build writes the scripts and manifest.json (their order and the tables written into them).
const scriptDir = process.env.HULL_SCRIPTS_DIR;
if (!scriptDir) {
  throw new Error('HULL_SCRIPTS_DIR is not set: point it at the generated scripts (<build>/shell/generated/js)');
}
const manifest = JSON.parse(readFileSync(join(scriptDir, 'manifest.json'), 'utf8'));
const order = manifest.order.map((script) => script.name);
const handlerName = manifest.tables.__HULL_HANDLER_NAME__;
const invokeKey = 'k3y-0123456789abcdef';

// As the native side renders them: each bare token becomes a JSON string literal.
function render(source) {
  const values = {
    __HULL_INVOKE_KEY__: invokeKey,
    // Not `main`, so that a label taken from anywhere but the identity script shows.
    __HULL_WINDOW_LABEL__: 'second',
    __HULL_WEBVIEW_LABEL__: 'second-view',
    __HULL_ORIGIN__: 'hull://localhost',
  };
  let out = source;
  for (const [token, value] of Object.entries(values)) {
    out = out.split(token).join(JSON.stringify(value));
  }
  return out;
}
const sources = order.map((name) => render(readFileSync(join(scriptDir, name + '.js'), 'utf8')));

// Plain data out of the script context, so that comparisons do not trip over its own prototypes.
const plain = (value) => (value === undefined ? undefined : JSON.parse(JSON.stringify(value)));

class FakeElement {
  constructor(nodeName, attributes = {}, parent = null) {
    this.nodeName = nodeName;
    this.attributes = attributes;
    this.parentNode = parent;
    this.href = attributes.href === undefined ? '' : new URL(attributes.href, 'hull://localhost/').href;
    this.target = attributes.target === undefined ? '' : attributes.target;
  }
  getAttribute(name) {
    return Object.prototype.hasOwnProperty.call(this.attributes, name) ? this.attributes[name] : null;
  }
}

class Listeners {
  constructor() {
    this.byType = new Map();
  }
  addEventListener(type, listener) {
    if (!this.byType.has(type)) this.byType.set(type, []);
    this.byType.get(type).push(listener);
  }
  list(type) {
    return (this.byType.get(type) || []).slice();
  }
}

// The two script worlds of one document: the page's, where the shell's page scripts run, and the
// shell's own, where the courier runs and the message handler is. Like the engine, each world has
// its own globals and its own wrapper object for each node of the shared document; an event on a node
// reaches the listeners of both worlds, each with its own view of the event, and a detail that is an
// object reaches another world as a copy. Only what the transport and the courier use is imitated:
// creating an element, listening, dispatching and cancelling, CustomEvent's detail and MouseEvent's
// relatedTarget. (The page world's window.addEventListener and document.addEventListener stay the
// simple listener lists the other scripts' tests dispatch to.)
function makeDom() {
  const windowNode = {};
  const listeners = new Map(); // node -> [{ world, type, listener, capture }]
  const events = new WeakMap(); // an event object of any world -> its state

  // The wrapper in the world of `context` of the node on which some world listens for `type`.
  function linkIn(context, type) {
    for (const [node, list] of listeners) {
      if (list.some((entry) => entry.type === type)) return worlds.get(context).wrap(node);
    }
    return null;
  }

  const worlds = new Map();
  function world(context) {
    const wrappers = new Map([[windowNode, context]]);
    const nodes = new WeakMap([[context, windowNode]]);
    const self = { context, wrap: null, nodes };
    worlds.set(context, self);
    const parseHere = vm.runInContext('JSON.parse', context);
    const host = {
      createElement() {
        return self.wrap({});
      },
      add(target, type, listener, capture) {
        const node = nodes.get(target);
        if (!listeners.has(node)) listeners.set(node, []);
        listeners.get(node).push({ world: self, type, listener, capture: Boolean(capture) });
      },
      remove(target, type, listener, capture) {
        const list = listeners.get(nodes.get(target)) || [];
        const at = list.findIndex((entry) => entry.world === self && entry.type === type &&
          entry.listener === listener && entry.capture === Boolean(capture));
        if (at >= 0) list.splice(at, 1);
      },
      init(event, type, init) {
        events.set(event, {
          type, cancelable: Boolean(init && init.cancelable), canceled: false, detail: init ? init.detail : undefined,
          from: self, related: init && init.relatedTarget ? nodes.get(init.relatedTarget) : undefined,
        });
      },
      cancel(event) {
        const state = events.get(event);
        if (state.cancelable) state.canceled = true;
      },
      type: (event) => events.get(event).type,
      detail(event) {
        const state = events.get(event);
        const detail = state.detail;
        if (state.from === self || detail === null || typeof detail !== 'object') return detail;
        return parseHere(JSON.stringify(detail));
      },
      relatedTarget(event) {
        const related = events.get(event).related;
        return related === undefined ? null : self.wrap(related);
      },
      dispatch(target, event) {
        const state = events.get(event);
        for (const entry of (listeners.get(nodes.get(target)) || []).slice()) {
          if (entry.type !== state.type) continue;
          const view = entry.world === state.from ? event : entry.world.view(event);
          entry.listener.call(entry.world.wrap(nodes.get(target)), view);
        }
        return !state.canceled;
      },
    };
    vm.runInContext(`(function (host) {
      class EventTarget {
        addEventListener(type, listener, capture) { host.add(this, type, listener, capture); }
        removeEventListener(type, listener, capture) { host.remove(this, type, listener, capture); }
        dispatchEvent(event) { return host.dispatch(this, event); }
      }
      class Event {
        constructor(type, init) { host.init(this, type, init); }
        get type() { return host.type(this); }
        preventDefault() { host.cancel(this); }
      }
      class CustomEvent extends Event { get detail() { return host.detail(this); } }
      class MouseEvent extends Event { get relatedTarget() { return host.relatedTarget(this); } }
      class Document { createElement(name) { return host.createElement(name); } }
      Object.assign(window, { EventTarget, Event, CustomEvent, MouseEvent, Document });
      window.document = Object.assign(new Document(), window.document);
      for (const name of ['dispatchEvent', 'removeEventListener']) {
        window[name] = EventTarget.prototype[name];
      }
      if (typeof window.addEventListener !== 'function') window.addEventListener = EventTarget.prototype.addEventListener;
    })`, context)(host);
    const ElementType = vm.runInContext('EventTarget', context);
    self.wrap = (node) => {
      if (!wrappers.has(node)) {
        const wrapper = new ElementType();
        wrappers.set(node, wrapper);
        nodes.set(wrapper, node);
      }
      return wrappers.get(node);
    };
    // The same event, as a listener of this world sees it.
    const prototypes = {
      CustomEvent: vm.runInContext('CustomEvent.prototype', context),
      MouseEvent: vm.runInContext('MouseEvent.prototype', context),
    };
    self.view = (event) => {
      const state = events.get(event);
      const view = Object.create(state.related !== undefined ? prototypes.MouseEvent : prototypes.CustomEvent);
      events.set(view, state);
      return view;
    };
    return self;
  }
  return { world, linkIn };
}

// A document with the shell's scripts run in it. `reply(call)` gives the native side's answer for one
// posted call (its text, or an array of its text and its byte items), or undefined to drop it. Each
// posted call is recorded as its parsed text with its byte items, as copies, under `items`. The shell's
// module in the web process hands out the bytes of `parked`, a map of tokens to bytes, each once, and
// records each token asked for in `taken`. It parks the bytes a call hands it under a fresh token, or
// refuses with the reason set by `refuseParking`; a posted item [token] is then the bytes parked.
// The courier runs in the shell's world, `shellWorld`, which alone has the message handler; the
// scripts of the page's world run first or after it as `courierFirst` says, since the engine runs the
// worlds' scripts in an order of its own.
function makeDocument(reply = () => JSON.stringify({ ok: true, value: null }), parked = new Map(),
  { courierFirst = false } = {}) {
  const posted = [];
  const taken = [];
  const handedOver = new Map();
  let parkRefusal = null;
  const windowListeners = new Listeners();
  const documentListeners = new Listeners();
  const context = {
    document: {
      baseURI: 'hull://localhost/',
      addEventListener: (type, listener) => documentListeners.addEventListener(type, listener),
    },
    addEventListener: (type, listener) => windowListeners.addEventListener(type, listener),
    [manifest.tables.__HULL_BYTES_TAKER__]: (token, done) => {
      taken.push(token);
      const bytes = parked.get(token);
      parked.delete(token);
      // Made in the page's own realm, as the module makes it.
      const PageBytes = vm.runInContext('Uint8Array', context);
      setImmediate(() => done(bytes === undefined ? null : new PageBytes(bytes)));
    },
    [manifest.tables.__HULL_BYTES_PARKER__]: (bytes, done) => {
      // The module copies the bytes at once.
      const token = 'p' + handedOver.size + '-' + posted.length;
      const refusal = parkRefusal;
      if (refusal === null) handedOver.set(token, [...bytes]);
      setImmediate(() => (refusal === null ? done(token, '') : done(null, refusal)));
    },
    crypto: globalThis.crypto,
    btoa: globalThis.btoa,
    atob: globalThis.atob,
    URL: globalThis.URL,
    setTimeout: globalThis.setTimeout,
  };
  const shellWorld = {
    document: {},
    webkit: {
      messageHandlers: {
        [handlerName]: {
          postMessage(message) {
            assert.ok(Array.isArray(message) && typeof message[0] === 'string', 'a call is posted as [text, ...items]');
            const call = JSON.parse(message[0]);
            const items = Array.from(message).slice(1).map((item) => {
              if (Array.isArray(item)) {
                assert.ok(handedOver.has(item[0]), 'a parked byte item is named by its token');
                const bytes = handedOver.get(item[0]);
                handedOver.delete(item[0]);
                return bytes;
              }
              assert.equal(typeof item, 'string', 'a small byte item crosses as base64');
              return [...Buffer.from(item, 'base64')];
            });
            Object.defineProperty(call, 'items', { value: items, enumerable: false });
            Object.defineProperty(call, 'keyFirst', { value: message[0].startsWith('{"key":'), enumerable: false });
            posted.push(call);
            return Promise.resolve(reply(call));
          },
        },
      },
    },
  };
  for (const globals of [context, shellWorld]) {
    globals.window = globals;
    vm.createContext(globals);
  }
  const dom = makeDom();
  dom.world(context);
  dom.world(shellWorld);
  const pageOrder = order.filter((name) => name !== 'courier');
  const runPage = () => pageOrder.forEach((name) =>
    vm.runInContext(sources[order.indexOf(name)], context, { filename: name + '.js' }));
  const runCourier = () => vm.runInContext(sources[order.indexOf('courier')], shellWorld, { filename: 'courier.js' });
  const run = () => {
    if (courierFirst) runCourier();
    runPage();
    if (!courierFirst) runCourier();
  };
  run();

  // Bubbles an event from `element` through its ancestors to the document and the window, honouring
  // stopPropagation and stopImmediatePropagation.
  function dispatch(type, element, init = {}) {
    const path = [];
    for (let node = element; node; node = node.parentNode) path.push(node);
    const event = {
      type,
      target: element,
      button: 0,
      detail: 1,
      altKey: false,
      ctrlKey: false,
      metaKey: false,
      shiftKey: false,
      defaultPrevented: false,
      ...init,
      stopped: false,
      stoppedNow: false,
      preventDefault() {
        this.defaultPrevented = true;
      },
      stopPropagation() {
        this.stopped = true;
      },
      stopImmediatePropagation() {
        this.stopped = true;
        this.stoppedNow = true;
      },
      composedPath: () => [...path, context.document, context],
    };
    const stages = [...path.map((node) => node.listeners), documentListeners, windowListeners];
    for (const stage of stages) {
      for (const listener of stage ? stage.list(type) : []) {
        listener(event);
        if (event.stoppedNow) return event;
      }
      if (event.stopped) return event;
    }
    return event;
  }

  // Dispatches each detail in `calls` from the page's world on the link, as the transport does, and
  // gives whether the courier took it; every answer the courier sends back is kept in `answers`.
  const answers = [];
  const linkCalls = (calls) => {
    const link = dom.linkIn(context, manifest.tables.__HULL_WORLD_CALL_EVENT__);
    const PageCustomEvent = vm.runInContext('CustomEvent', context);
    const [dispatchEvent, addEventListener, detailOf] = vm.runInContext(`[EventTarget.prototype.dispatchEvent,
      EventTarget.prototype.addEventListener, Object.getOwnPropertyDescriptor(CustomEvent.prototype, 'detail').get]`, context);
    addEventListener.call(link, manifest.tables.__HULL_WORLD_ANSWER_EVENT__, (event) => answers.push(plain(detailOf.call(event))));
    return calls.map((detail) => !dispatchEvent.call(link, new PageCustomEvent(manifest.tables.__HULL_WORLD_CALL_EVENT__,
      { cancelable: true, detail })));
  };
  const settle = () => new Promise((resolve) => setImmediate(resolve));
  const refuseParking = (reason) => {
    parkRefusal = reason;
  };
  return {
    context, posted, taken, handedOver, refuseParking, run, dispatch, settle, windowListeners, linkCalls, answers,
    eval: (code) => vm.runInContext(code, context),
  };
}

test('the scripts define the marker, the bridge object and the interface object', () => {
  const doc = makeDocument();
  const facts = doc.eval(`({
    marker: window.__HULL_SHELL__,
    markerDescriptor: Object.getOwnPropertyDescriptor(window, '__HULL_SHELL__'),
    window: __HULL_INTERNALS__.metadata.currentWindow.label,
    webview: __HULL_INTERNALS__.metadata.currentWebview.label,
    services: typeof __HULL_INTERNALS__.services,
    separators: __HULL_INTERNALS__.services.path,
    sections: Object.keys(__HULL__).sort(),
    handle: __HULL__.window.getCurrentWindow().label,
  })`);
  assert.deepEqual(plain(facts), {
    marker: true,
    markerDescriptor: { value: true, writable: false, enumerable: false, configurable: false },
    window: 'second',
    webview: 'second-view',
    services: 'object',
    separators: { sep: '/', delimiter: ':' },
    sections: ['app', 'core', 'event', 'menu', 'opener', 'path', 'window'],
    handle: 'second',
  });
  // Obtaining the handle sends nothing.
  assert.equal(doc.posted.length, 0);
});

test('the interface lists the folder kinds of the native side\'s table, and nothing but the table', () => {
  const doc = makeDocument();
  const kinds = doc.eval('__HULL__.path.BaseDirectory');
  assert.ok(Object.isFrozen(kinds));
  // Same names, numbers and order as the table the native side reads.
  assert.deepEqual(Object.entries(plain(kinds)), Object.entries(manifest.tables.__HULL_BASE_DIRECTORIES__));
  assert.equal(Object.keys(kinds).length, 24);
});

for (const courierFirst of [false, true]) {
  test(`invoke posts one call with the key and settles with the answer (${courierFirst ? 'courier' : 'page world'} first)`, async () => {
    const doc = makeDocument((call) =>
      call.cmd === 'greet'
        ? JSON.stringify({ ok: true, value: 'Hello, ' + call.payload.name + '!' })
        : JSON.stringify({ ok: false, value: 'Command ' + call.cmd + ' not found' }), new Map(), { courierFirst });
    assert.equal(await doc.eval(`__HULL__.core.invoke('greet', { name: 'Ada' })`), 'Hello, Ada!');
    await assert.rejects(doc.eval(`__HULL__.core.invoke('nope')`), (error) => error === 'Command nope not found');

    assert.equal(doc.posted.length, 2);
    const [greet, nope] = doc.posted;
    assert.deepEqual(Object.keys(greet).sort(), ['callback', 'cmd', 'error', 'key', 'payload']);
    assert.equal(greet.key, invokeKey);
    // The courier puts the key in front, where the native side compares it before the full parse.
    assert.ok(greet.keyFirst && nope.keyFirst);
    assert.deepEqual(greet.payload, { name: 'Ada' });
    assert.ok(Number.isInteger(greet.callback) && greet.callback > 0 && greet.callback <= 0xffffffff);
    assert.ok(Number.isInteger(greet.error) && greet.error !== greet.callback);
    assert.deepEqual(nope.payload, {}); // arguments left out are an empty object
  });
}

test('the page\'s world has no message handler, no key and no way to the courier', async () => {
  const doc = makeDocument();
  const facts = doc.eval(`(() => {
    // A page's own offer of a link, after the shell's scripts have linked: nobody takes it.
    const offered = document.createElement('span');
    const taken = !window.dispatchEvent(new MouseEvent('hull-world-link', { cancelable: true, relatedTarget: offered }));
    const carried = !offered.dispatchEvent(new CustomEvent('hull-world-call', { cancelable: true,
      detail: [0, ['{"cmd":"greet","callback":1,"error":2,"payload":{"name":"x"}}']] }));
    return { webkit: typeof window.webkit, taken, carried };
  })()`);
  assert.deepEqual(plain(facts), { webkit: 'undefined', taken: false, carried: false });
  await doc.settle();
  assert.equal(doc.posted.length, 0);
});

test('the courier posts only messages of the transport\'s form and size', async () => {
  const doc = makeDocument((call) => JSON.stringify({ ok: true, value: call.cmd }));
  // What reaches the courier over the link, as a transport page script had broken could send it.
  const sent = doc.linkCalls([
    [1, ['{"cmd":"a","callback":1,"error":2,"payload":{}}', 'AAE=']],
    [2, '{"cmd":"b"}'],
    [3, [{ cmd: 'c' }]],
    [4, ['{"cmd":"d"}', 7]],
    [5, ['{"cmd":"e"}', ['x'.repeat(129)]]],
    [6, ['{"cmd":"f"}', ['a', 'b']]],
    ['7', ['{"cmd":"g"}']],
    [8, ['{"cmd":"' + 'h'.repeat(manifest.tables.__HULL_MAX_MESSAGE_TEXT__) + '"}']],
    [9, ['{"cmd":"i"}', ...new Array(manifest.tables.__HULL_MAX_MESSAGE_ITEMS__ + 1).fill('')]],
    [10, ['{}']],
  ]);
  await doc.settle();
  // Taken: the well-formed ones, also those too large, which are answered with the reason.
  assert.deepEqual(sent, [true, false, false, false, false, false, false, true, true, true]);
  assert.deepEqual(doc.posted.map((call) => [call.cmd, call.key]), [['a', invokeKey], [undefined, invokeKey]]);
  assert.deepEqual(doc.answers.map((answer) => [answer[0], answer[2]]), [
    [8, 'the command message is too large: its text is more than the ' + manifest.tables.__HULL_MAX_MESSAGE_TEXT__ +
      ' bytes one message may hold'],
    [9, 'the command message is too large: it holds more than the ' + manifest.tables.__HULL_MAX_MESSAGE_ITEMS__ +
      ' typed arrays one message may hold'],
    [1, null],
    [10, null],
  ]);
});

test('bytes travel as byte items beside the text, everything else as JSON', async () => {
  const doc = makeDocument();
  await doc.eval(`(async () => {
    const invoke = __HULL__.core.invoke;
    await invoke('b', new Uint8Array([0, 1, 255]));
    await invoke('b', new Uint8Array([9, 0, 1, 255, 9]).subarray(1, 4).buffer);
    await invoke('b', new DataView(new Uint8Array([9, 0, 1, 255, 9]).buffer, 1, 3));
    await invoke('b', [0, 1, 255]);
    await invoke('b', []);
    await invoke('b', [0, 256]);
    await invoke('b', [1.5]);
    await invoke('b', ['a']);
    await invoke('b', { rgba: new Uint8Array([5, 6]).subarray(1), list: [new Uint16Array([258]), 3], n: [1, 2] });
  })()`);
  assert.ok(doc.posted.every((call) => call.key === invokeKey && ('bytes' in call) !== ('payload' in call)));
  const sent = doc.posted.map((call) => ('bytes' in call ? { bytes: call.bytes } : { payload: call.payload }));
  assert.deepEqual(sent, [
    { bytes: 0 },
    { bytes: 0 },
    { bytes: 0 },
    { bytes: 0 },
    { bytes: 0 },
    { payload: [0, 256] },
    { payload: [1.5] },
    { payload: ['a'] },
    { payload: { rgba: { __hull_bytes__: 0 }, list: [{ __hull_bytes__: 1 }, 3], n: [1, 2] } },
  ]);
  assert.deepEqual(doc.posted.map((call) => call.items), [
    [[0, 1, 255]],
    [[9, 0, 1, 255, 9]], // a view's whole buffer, when the buffer itself is passed
    [[0, 1, 255]],       // a view: only its own bytes
    [[0, 1, 255]],
    [[]],
    [], [], [],
    [[6], [2, 1]],       // any typed array, as the bytes it holds
  ]);
});

test('byte items in an answer reach page script as Uint8Arrays', async () => {
  const doc = makeDocument((call) =>
    call.cmd === 'rgba'
      ? [JSON.stringify({ ok: true, value: { __hull_bytes__: 0 } }), 'AQID']
      : [JSON.stringify({ ok: true, value: { a: [{ __hull_bytes__: 1 }, { __hull_bytes__: 0 }], n: 1 } }), 'Bw==', '']);
  const got = await doc.eval(`(async () => {
    const pixels = await __HULL__.core.invoke('rgba', { rid: 1 });
    const nested = await __HULL__.core.invoke('nested');
    return { tag: Object.prototype.toString.call(pixels), pixels: [...pixels],
             nested: [nested.a.map((bytes) => [...bytes]), nested.n] };
  })()`);
  assert.deepEqual(plain(got), { tag: '[object Uint8Array]', pixels: [1, 2, 3], nested: [[[], [7]], 1] });
});

test('large byte items of an answer are taken once through the web process module, which page script cannot reach', async () => {
  const parked = new Map([['aa', new Uint8Array([9, 8, 7])], ['bb', new Uint8Array([5])]]);
  const doc = makeDocument((call) =>
    call.cmd === 'two'
      ? [JSON.stringify({ ok: true, value: [{ __hull_bytes__: 0 }, { __hull_bytes__: 1 }, { __hull_bytes__: 2 }] }),
         ['aa'], 'Bw==', ['bb']]
      : [JSON.stringify({ ok: true, value: { __hull_bytes__: 0 } }), ['aa']], parked);
  const got = await doc.eval(`(async () => {
    const both = await __HULL__.core.invoke('two');
    const again = await __HULL__.core.invoke('again').then(() => 'fulfilled', (error) => String(error));
    return { tags: both.map((bytes) => Object.prototype.toString.call(bytes)), both: both.map((b) => [...b]), again };
  })()`);
  assert.deepEqual(plain(got), {
    tags: ['[object Uint8Array]', '[object Uint8Array]', '[object Uint8Array]'],
    both: [[9, 8, 7], [7], [5]],
    again: 'Error: the bytes of the answer could no longer be fetched',
  });
  assert.deepEqual(doc.taken, ['aa', 'bb', 'aa']);
  assert.equal(doc.eval(`typeof window[${JSON.stringify(manifest.tables.__HULL_BYTES_TAKER__)}]`), 'undefined');
});

test('a large answer arrives whole when page script has renamed the typed arrays\' tag', async () => {
  const doc = makeDocument(() => [JSON.stringify({ ok: true, value: { __hull_bytes__: 0 } }), ['aa']],
    new Map([['aa', new Uint8Array([4, 2])]]));
  const got = await doc.eval(`(async () => {
    Object.defineProperty(Object.getPrototypeOf(Uint8Array.prototype), Symbol.toStringTag, { get: () => 'Nope' });
    return [...await __HULL__.core.invoke('rgba', { rid: 1 })];
  })()`);
  assert.deepEqual(plain(got), [4, 2]);
});

test('large byte items of a call are parked through the web process module before the call is posted', async () => {
  const doc = makeDocument();
  const inline = manifest.tables.__HULL_MAX_INLINE_ITEM_BYTES__;
  const got = await doc.eval(`(async () => {
    const large = new Uint8Array(${inline} + 1).fill(3);
    const sent = __HULL__.core.invoke('new', { rgba: large, icon: new Uint8Array([1, 2]) });
    // Changed after the call: what was handed over stays as it was when the call was made.
    large.fill(4);
    await sent;
    await __HULL__.core.invoke('whole', new Uint8Array(${inline}).fill(5));
    return typeof window[${JSON.stringify(manifest.tables.__HULL_BYTES_PARKER__)}];
  })()`);
  assert.equal(got, 'undefined');
  assert.deepEqual(doc.posted.map((call) => call.payload || call.bytes), [
    { rgba: { __hull_bytes__: 0 }, icon: { __hull_bytes__: 1 } }, 0]);
  const [large, icon] = doc.posted[0].items;
  assert.deepEqual([large.length, new Set(large), icon], [inline + 1, new Set([3]), [1, 2]]);
  assert.deepEqual(doc.posted[1].items.map((item) => item.length), [inline]); // at the limit: inline
  assert.equal(doc.handedOver.size, 0);

  // A refusal rejects the call with the native side's reason, and nothing is posted.
  doc.refuseParking('the page has 512 MiB of bytes waiting in the shell');
  const refused = await doc.eval(`__HULL__.core.invoke('new', { rgba: new Uint8Array(${inline} + 1) })
    .then(() => 'sent', (error) => String(error))`);
  assert.equal(refused, 'Error: the bytes of the call could not be handed to the shell: ' +
    'the page has 512 MiB of bytes waiting in the shell');
  assert.equal(doc.posted.length, 2);
});

test('calls are posted in the order they were made, also when an earlier one waits for its bytes to be parked', async () => {
  const doc = makeDocument();
  const inline = manifest.tables.__HULL_MAX_INLINE_ITEM_BYTES__;
  await doc.eval(`Promise.all([
    __HULL__.core.invoke('set_icon', { icon: new Uint8Array(${inline} + 1) }),
    __HULL__.core.invoke('set_icon', { icon: new Uint8Array(2) }),
    __HULL__.core.invoke('set_title', { title: 'x' }),
  ])`);
  assert.deepEqual(doc.posted.map((call) => [call.cmd, call.items.map((item) => item.length)]),
    [['set_icon', [inline + 1]], ['set_icon', [2]], ['set_title', []]]);

  // A call whose bytes the shell refused holds back no later call.
  doc.refuseParking('no room');
  const outcomes = await doc.eval(`Promise.all([
    __HULL__.core.invoke('set_icon', { icon: new Uint8Array(${inline} + 1) }).then(() => 'sent', String),
    __HULL__.core.invoke('set_title', { title: 'y' }).then(() => 'sent', String),
  ])`);
  assert.deepEqual(plain(outcomes),
    ['Error: the bytes of the call could not be handed to the shell: no room', 'sent']);
  assert.deepEqual(doc.posted.map((call) => call.cmd).slice(3), ['set_title']);
});

test('a message larger than one may be, or arguments using the byte item member, are refused before posting', async () => {
  const doc = makeDocument();
  const limits = {
    text: manifest.tables.__HULL_MAX_MESSAGE_TEXT__,
    count: manifest.tables.__HULL_MAX_MESSAGE_ITEMS__,
    items: manifest.tables.__HULL_MAX_MESSAGE_ITEM_BYTES__,
  };
  const failures = await doc.eval(`(async () => {
    const invoke = __HULL__.core.invoke;
    const failures = [];
    for (const args of [
      { name: 'x'.repeat(${limits.text}) },
      new Uint8Array(${limits.items} + 1),
      [new Uint8Array(${limits.items}), new Uint8Array(1)],
      { list: Array.from({ length: ${limits.count} + 1 }, () => new Uint8Array(0)) },
      { __hull_bytes__: 0 },
      { deep: [{ __hull_bytes__: 0 }] },
    ]) {
      await invoke('greet', args).then(() => failures.push('sent'), (error) => failures.push(String(error)));
    }
    return failures;
  })()`);
  assert.deepEqual(plain(failures), [
    `Error: the command message is too large: its text is more than the ${limits.text} bytes one message may hold`,
    `Error: the command message is too large: its bytes are more than the ${limits.items} bytes one message may hold`,
    `Error: the command message is too large: its bytes are more than the ${limits.items} bytes one message may hold`,
    `Error: the command message is too large: it holds more than the ${limits.count} typed arrays one message may hold`,
    'Error: the arguments may not use the member name __hull_bytes__, which stands for bytes',
    'Error: the arguments may not use the member name __hull_bytes__, which stands for bytes',
  ]);
  assert.equal(doc.posted.length, 0);
  // The limits are the whole message's: arguments just under them still go.
  await doc.eval(`__HULL__.core.invoke('greet', { name: 'x'.repeat(${limits.text} - 200) })`);
  await doc.eval(`__HULL__.core.invoke('b', Array.from({ length: ${limits.count} }, () => new Uint8Array(1)))`);
  assert.equal(doc.posted.length, 2);
  assert.equal(doc.posted[1].items.length, limits.count);
});

test('arguments JSON cannot carry reject in page script without posting', async () => {
  const doc = makeDocument();
  await assert.rejects(doc.eval(`const a = {}; a.self = a; __HULL__.core.invoke('x', a)`));
  await assert.rejects(doc.eval(`__HULL__.core.invoke('x', { n: 1n })`));
  assert.equal(doc.posted.length, 0);
});

test('page script cannot read the invocation key', async () => {
  const doc = makeDocument();
  const found = doc.eval(`(() => {
    const key = ${JSON.stringify(invokeKey)};
    const seen = new Set();
    const found = [];
    (function walk(value, path) {
      if (value === null || (typeof value !== 'object' && typeof value !== 'function') || seen.has(value)) return;
      seen.add(value);
      if (typeof value === 'function' && Function.prototype.toString.call(value).includes(key)) found.push(path + '()');
      for (const name of Reflect.ownKeys(value)) {
        let member;
        try { member = value[name]; } catch (e) { continue; }
        if (typeof member === 'string' && member.includes(key)) found.push(path + '.' + String(name));
        walk(member, path + '.' + String(name));
      }
    })(window, 'window');
    return found;
  })()`);
  assert.deepEqual(plain(found), []);

  assert.equal(doc.posted.length, 0);
});

// Each replaces or adds something a careless transport would use after the page has run, records
// whatever it is handed in `seen`, and gets undone before the next. The call must still go out with
// the key, and nothing the page recorded may hold it.
const keyAttacks = {
  'toJSON on Object.prototype': `Object.prototype.toJSON = function () { seen.push(this); return this; };
    undo.push(() => delete Object.prototype.toJSON);`,
  'toJSON on Array.prototype and String.prototype': `Array.prototype.toJSON = String.prototype.toJSON = function () { seen.push(this); return this; };
    undo.push(() => { delete Array.prototype.toJSON; delete String.prototype.toJSON; });`,
  'a replaced JSON.stringify': `const stringify = JSON.stringify;
    JSON.stringify = function (...args) { const text = stringify(...args); seen.push(text, ...args); return text; };
    undo.push(() => { JSON.stringify = stringify; });`,
  'setters and getters on Object.prototype': `for (const name of ['key', 'cmd', 'payload', 'bytes', 'ok', 'then', '0', '1', 'value']) {
      Object.defineProperty(Object.prototype, name, { set(v) { seen.push(this, v); }, get() { seen.push(this); }, configurable: true });
      undo.push(() => delete Object.prototype[name]);
    }`,
  'setters on Array.prototype indices': `for (const index of ['0', '1', '2']) {
      Object.defineProperty(Array.prototype, index, { set(v) { seen.push(this, v); }, get() { seen.push(this); }, configurable: true });
      undo.push(() => delete Array.prototype[index]);
    }`,
  'a replaced Reflect.apply and Function.prototype.call/apply': `const saved = [Reflect.apply, Function.prototype.call, Function.prototype.apply];
    Reflect.apply = function (...args) { seen.push(...args); return saved[0](...args); };
    Function.prototype.call = function (...args) { seen.push(this, ...args); return saved[0](this, args[0], args.slice(1)); };
    Function.prototype.apply = function (...args) { seen.push(this, ...args); return saved[0](this, args[0], args[1] || []); };
    undo.push(() => { [Reflect.apply, Function.prototype.call, Function.prototype.apply] = saved; });`,
  'a replaced Promise and then': `const saved = [Promise, Promise.prototype.then];
    Promise.prototype.then = function (...args) { seen.push(this, ...args); return saved[1].apply(this, args); };
    window.Promise = class extends saved[0] { constructor(run) { super(run); seen.push(run); } };
    undo.push(() => { window.Promise = saved[0]; saved[0].prototype.then = saved[1]; });`,
  'replaced event methods and constructors, and listeners on the window': `const saved = [EventTarget.prototype.dispatchEvent,
      EventTarget.prototype.addEventListener, window.CustomEvent, Object.getOwnPropertyDescriptor(CustomEvent.prototype, 'detail')];
    EventTarget.prototype.dispatchEvent = function (...args) { seen.push(this, ...args); return saved[0].apply(this, args); };
    EventTarget.prototype.addEventListener = function (...args) { seen.push(this, ...args); return saved[1].apply(this, args); };
    window.CustomEvent = class extends saved[2] { constructor(...args) { super(...args); seen.push(...args); } };
    Object.defineProperty(CustomEvent.prototype, 'detail', { get() { const d = saved[3].get.call(this); seen.push(d); return d; }, configurable: true });
    const listen = (event) => seen.push(event, event.detail, event.relatedTarget);
    for (const type of ['hull-world-link', 'hull-world-call', 'hull-world-answer']) saved[1].call(window, type, listen, true);
    undo.push(() => {
      [EventTarget.prototype.dispatchEvent, EventTarget.prototype.addEventListener, window.CustomEvent] = saved;
      Object.defineProperty(CustomEvent.prototype, 'detail', saved[3]);
    });`,
  'replaced String and typed array methods': `const saved = [String.prototype.concat, Uint8Array.prototype.slice, Array.prototype.push];
    String.prototype.concat = function (...args) { seen.push(this, ...args); return saved[0].apply(this, args); };
    Uint8Array.prototype.slice = function (...args) { seen.push(this); return saved[1].apply(this, args); };
    Array.prototype.push = function (...args) { seen.push(this, ...args); return saved[2].apply(this, args); };
    undo.push(() => { [String.prototype.concat, Uint8Array.prototype.slice, Array.prototype.push] = saved; });`,
};

for (const [name, attack] of Object.entries(keyAttacks)) {
  test(`page script cannot read the invocation key through ${name}`, async () => {
    const doc = makeDocument();
    const leaked = await doc.eval(`(async () => {
      const key = ${JSON.stringify(invokeKey)};
      // A collector that sets no property, so that the attacks' own setters do not call themselves.
      const store = new Set(), steps = new Set();
      const undo = { push: (step) => steps.add(step) };
      const seen = { push: (...values) => values.forEach((value) => store.add(value)) };
      ${attack}
      let outcome;
      try {
        outcome = await __HULL__.core.invoke('greet', { name: 'x', bytes: new Uint8Array([1]) }).then(() => 'answered');
      } finally {
        steps.forEach((step) => step());
      }
      const holds = (value) => {
        try { return String(value).includes(key) || Object.values(Object(value)).some((v) => String(v).includes(key)); } catch (e) { return false; }
      };
      return { outcome, leaked: [...store].filter(holds).length };
    })()`);
    assert.deepEqual(plain(leaked), { outcome: 'answered', leaked: 0 });
    assert.equal(doc.posted.at(-1).key, invokeKey);
    assert.equal(doc.posted.at(-1).cmd, 'greet');
  });
}

test('a call the native side drops never settles', async () => {
  const doc = makeDocument(() => undefined);
  const outcome = await doc.eval(`Promise.race([
    __HULL__.core.invoke('greet', { name: 'x' }).then(() => 'resolved', () => 'rejected'),
    new Promise((resolve) => setTimeout(() => resolve('pending'), 50)),
  ])`);
  assert.equal(outcome, 'pending');
});

test('the drag script takes primary first and second presses on the marked element only', async () => {
  const cases = [
    // [attribute on the pressed element, button, detail, command sent]
    ['', 0, 1, 'plugin:window|start_dragging'],
    ['', 0, 2, 'plugin:window|internal_toggle_maximize'],
    ['true', 0, 1, 'plugin:window|start_dragging'],
    ['0', 0, 2, 'plugin:window|internal_toggle_maximize'],
    ['', 0, 3, null],
    ['', 0, 0, null],
    ['', 1, 1, null],
    ['', 2, 1, null],
    ['false', 0, 1, null],
    [null, 0, 1, null],
    ['parent', 0, 1, null], // only the parent carries the attribute
  ];
  for (const [attribute, button, detail, command] of cases) {
    const doc = makeDocument();
    const pageSaw = [];
    doc.context.addEventListener('mousedown', () => pageSaw.push('window'));
    const bar = new FakeElement('DIV', attribute === 'parent' ? { 'data-hull-drag-region': '' } : {});
    const pressed = attribute === 'parent' ? new FakeElement('SPAN', {}, bar)
      : new FakeElement('DIV', attribute === null ? {} : { 'data-hull-drag-region': attribute });
    const event = doc.dispatch('mousedown', pressed, { button, detail });
    await doc.settle();
    const label = JSON.stringify([attribute, button, detail]);
    assert.deepEqual(doc.posted.map((call) => call.cmd), command ? [command] : [], label);
    if (command) {
      assert.deepEqual(doc.posted[0].payload, {}, label);
      assert.equal(event.defaultPrevented, true, label);
      assert.deepEqual(pageSaw, [], label); // the page's own listeners never see a taken press
    } else {
      assert.equal(event.defaultPrevented, false, label);
      assert.deepEqual(pageSaw, ['window'], label);
    }
  }
});

test('a refused drag command is ignored', async () => {
  const doc = makeDocument(() => JSON.stringify({ ok: false, value: 'Command plugin:window|start_dragging not allowed by ACL' }));
  const unhandled = [];
  const onUnhandled = (reason) => unhandled.push(reason);
  process.on('unhandledRejection', onUnhandled);
  doc.dispatch('mousedown', new FakeElement('DIV', { 'data-hull-drag-region': '' }));
  await new Promise((resolve) => setTimeout(resolve, 20));
  process.off('unhandledRejection', onUnhandled);
  assert.deepEqual(unhandled, []);
  assert.equal(doc.posted.length, 1);
});

test('link interception sends outward web, mail and telephone links to the opener', async () => {
  const cases = [
    // [link attributes, click, url sent]
    [{ href: 'https://example.com/a b', target: '_blank' }, {}, 'https://example.com/a%20b'],
    [{ href: 'http://example.com', target: '_blank' }, {}, 'http://example.com/'],
    [{ href: 'mailto:a@example.com', target: '_blank' }, {}, 'mailto:a@example.com'],
    [{ href: 'tel:+123' }, { ctrlKey: true }, 'tel:+123'],
    [{ href: 'https://example.com/' }, { shiftKey: true }, 'https://example.com/'],
    [{ href: 'https://example.com/' }, {}, null],                                   // opens in place
    [{ href: 'https://example.com/', target: '_blank' }, { altKey: true }, null],
    [{ href: 'https://example.com/', target: '_blank' }, { metaKey: true }, null],
    [{ href: 'https://example.com/', target: '_blank' }, { button: 1 }, null],
    [{ href: 'https://example.com/', target: '_blank' }, { defaultPrevented: true }, null],
    [{ href: 'ftp://example.com/', target: '_blank' }, {}, null],
    [{ href: 'javascript:void(0)', target: '_blank' }, {}, null],
    [{ href: 'page.html', target: '_blank' }, {}, null],                            // hull://localhost/page.html
    [{ target: '_blank' }, {}, null],                                               // no address
  ];
  for (const [attributes, init, url] of cases) {
    const doc = makeDocument();
    const link = new FakeElement('a', attributes);
    const icon = new FakeElement('SPAN', {}, link); // the click lands inside the link
    const event = doc.dispatch('click', icon, init);
    await doc.settle();
    const label = JSON.stringify([attributes, init]);
    if (url) {
      assert.deepEqual(doc.posted.map((call) => [call.cmd, call.payload]), [['plugin:opener|open_url', { url }]], label);
      assert.equal(event.defaultPrevented, true, label);
    } else {
      assert.deepEqual(doc.posted, [], label);
      assert.equal(event.defaultPrevented, init.defaultPrevented === true, label);
    }
  }
});

test('only the nearest link counts', async () => {
  const doc = makeDocument();
  const outer = new FakeElement('A', { href: 'https://outer.example/', target: '_blank' });
  const inner = new FakeElement('A', {}, outer);
  doc.dispatch('click', inner);
  await doc.settle();
  assert.deepEqual(doc.posted, []);
});

test('window handle, opener and app operations send their commands', async () => {
  const doc = makeDocument();
  await doc.eval(`(async () => {
    const handle = __HULL__.window.getCurrentWindow();
    await handle.minimize();
    await handle.toggleMaximize();
    await handle.close();
    await handle.startDragging();
    await handle.maximize();
    await handle.unmaximize();
    await handle.isMaximized();
    await __HULL__.opener.openUrl('https://example.com/');
    await __HULL__.opener.openUrl('https://example.com/', 'firefox');
    await __HULL__.opener.revealItemInDir('/tmp/a');
    await __HULL__.opener.revealItemInDir(['/tmp/a', '/tmp/b']);
    await __HULL__.app.getName();
    await __HULL__.app.getVersion();
    await __HULL__.app.getIdentifier();
  })()`);
  assert.deepEqual(doc.posted.map((call) => [call.cmd, call.payload]), [
    ['plugin:window|minimize', { label: 'second' }],
    ['plugin:window|toggle_maximize', { label: 'second' }],
    ['plugin:window|close', { label: 'second' }],
    ['plugin:window|start_dragging', { label: 'second' }],
    ['plugin:window|maximize', { label: 'second' }],
    ['plugin:window|unmaximize', { label: 'second' }],
    ['plugin:window|is_maximized', { label: 'second' }],
    ['plugin:opener|open_url', { url: 'https://example.com/' }],
    ['plugin:opener|open_url', { url: 'https://example.com/', with: 'firefox' }],
    ['plugin:opener|reveal_item_in_dir', { paths: ['/tmp/a'] }],
    ['plugin:opener|reveal_item_in_dir', { paths: ['/tmp/a', '/tmp/b'] }],
    ['plugin:app|name', {}],
    ['plugin:app|version', {}],
    ['plugin:app|identifier', {}],
  ]);
});

test('path operations send their arguments and leave out the ones not given', async () => {
  const doc = makeDocument();
  const constants = doc.eval(`(async () => {
    const path = __HULL__.path;
    await path.join('a', 'b', '..');
    await path.join();
    await path.resolve('/x', 'y');
    await path.normalize('a//b');
    await path.dirname('/a/b');
    await path.extname('a.txt');
    await path.basename('/a/b.txt');
    await path.basename('/a/b.txt', '.txt');
    await path.isAbsolute('/a');
    await path.resolveDirectory(path.BaseDirectory.AppData);
    await path.resolveDirectory(path.BaseDirectory.Home, 'notes');
    return { sep: path.sep, delimiter: path.delimiter, appData: path.BaseDirectory.AppData };
  })()`);
  assert.deepEqual(plain(await constants), { sep: '/', delimiter: ':', appData: 10 });
  assert.deepEqual(doc.posted.map((call) => [call.cmd, call.payload]), [
    ['plugin:path|join', { paths: ['a', 'b', '..'] }],
    ['plugin:path|join', { paths: [] }],
    ['plugin:path|resolve', { paths: ['/x', 'y'] }],
    ['plugin:path|normalize', { path: 'a//b' }],
    ['plugin:path|dirname', { path: '/a/b' }],
    ['plugin:path|extname', { path: 'a.txt' }],
    ['plugin:path|basename', { path: '/a/b.txt' }],
    ['plugin:path|basename', { path: '/a/b.txt', ext: '.txt' }],
    ['plugin:path|is_absolute', { path: '/a' }],
    ['plugin:path|resolve_directory', { directory: 10 }],
    ['plugin:path|resolve_directory', { directory: 1, path: 'notes' }],
  ]);
});

test('events register a handler the native side can call, and forget it on unlisten or failure', async () => {
  const doc = makeDocument((call) => {
    if (call.cmd === 'plugin:event|listen' && call.payload.event === 'refused') {
      return JSON.stringify({ ok: false, value: 'Command plugin:event|listen not found' });
    }
    return JSON.stringify({ ok: true, value: call.cmd === 'plugin:event|listen' ? 7 : null });
  });
  const result = await doc.eval(`(async () => {
    const heard = [];
    const unlisten = await __HULL__.event.listen('tick', (message) => heard.push(message));
    return { heard, unlisten };
  })()`);
  const listen = doc.posted[0];
  assert.equal(listen.cmd, 'plugin:event|listen');
  assert.deepEqual(listen.payload.target, { kind: 'Any' });
  const handler = listen.payload.handler;
  assert.equal(doc.eval(`__HULL_INTERNALS__.runCallback(${handler}, { payload: 1 })`), true);
  assert.deepEqual(plain(result.heard), [{ payload: 1 }]);

  await result.unlisten();
  assert.deepEqual(doc.posted.at(-1).payload, { event: 'tick', eventId: 7 });
  assert.equal(doc.eval(`__HULL_INTERNALS__.runCallback(${handler}, {})`), false);

  await assert.rejects(doc.eval(`__HULL__.event.listen('refused', () => {})`),
    (error) => error === 'Command plugin:event|listen not found');
  const refusedHandler = doc.posted.at(-1).payload.handler;
  assert.equal(doc.eval(`__HULL_INTERNALS__.runCallback(${refusedHandler}, {})`), false);
});

test('running the scripts again in the same document changes nothing', async () => {
  const doc = makeDocument();
  const before = doc.eval(`[window.__HULL_INTERNALS__, window.__HULL__, __HULL_INTERNALS__.invoke]`);
  doc.run();
  const after = doc.eval(`[window.__HULL_INTERNALS__, window.__HULL__, __HULL_INTERNALS__.invoke]`);
  assert.ok(before.every((value, i) => value === after[i]));

  // One listener each still: a press sends one command, a link click one call.
  doc.dispatch('mousedown', new FakeElement('DIV', { 'data-hull-drag-region': '' }));
  doc.dispatch('click', new FakeElement('A', { href: 'https://example.com/', target: '_blank' }));
  await doc.settle();
  assert.deepEqual(doc.posted.map((call) => call.cmd), ['plugin:window|start_dragging', 'plugin:opener|open_url']);
});

test('page script cannot replace the shell objects', () => {
  const doc = makeDocument();
  const kept = doc.eval(`(() => {
    const internals = window.__HULL_INTERNALS__, api = window.__HULL__, send = internals.postMessage;
    window.__HULL_INTERNALS__ = {};
    window.__HULL__ = {};
    window.__HULL_SHELL__ = false;
    internals.postMessage = () => {};
    return window.__HULL_INTERNALS__ === internals && window.__HULL__ === api && window.__HULL_SHELL__ === true &&
      internals.postMessage === send;
  })()`);
  assert.equal(kept, true);
});
