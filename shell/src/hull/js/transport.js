// The command transport: __HULL_INTERNALS__.postMessage(call) carries one call to the native side
// and resolves with the answer, {ok, value}. The message's limits come from the native side's tables
// at build time.
//
// The web view's message handler is not in this document's script world: it is registered in the
// shell's own world, where only the courier (courier.js) runs and holds this run's invocation key, so
// nothing page script posts of its own reaches the shell, and the key is never in this world. This
// script builds each call's message and hands it to the courier over a private link: an element of
// the document that neither world puts into the tree, which the two scripts exchange before any page
// script runs (see linkWorlds). A call crosses as an event on that element whose detail is plain data
// (strings and arrays of strings), which the engine copies from one world into the other; the
// courier checks it, adds the key and posts it, and sends the reply back the same way.
//
// A call is posted as an array: first its text, one JSON object with cmd, callback, error, the
// invocation key of this run (which the courier puts in front) and either payload (the arguments as
// JSON) or bytes (the number of the byte item that is the whole payload); then its byte items. Inside
// the arguments an ArrayBuffer or a typed array or view stands as {"__hull_bytes__": n}, the n-th byte
// item, so bytes never travel as lists of numbers in the text. Messages carry strings but not byte
// arrays, so a small byte item crosses as a base64 string, and a large one is first handed to the
// native side through the shell's module in the web process, which sends it in shared memory and
// gives back the token it is parked under; the message then carries [token] in its place. The answer
// comes back as its text alone, or as an array of its text and its byte items, which reach page
// script as Uint8Arrays: a small item as its base64 string, a large one as [token], parked on the
// native side and taken once through the same module, without base64, a long string or a copy per
// chunk on the way. When the native side drops a call it never replies; the web view then settles the
// post with undefined, and so does this.
//
// Page script shares this document and may have changed any global or prototype before it calls, so
// every function used on the way is one taken before any page script ran, and every object made here
// has no prototype or only its own members: no getter, setter or toJSON a page adds to a prototype is
// ever consulted with a call's text, a parked item's token or the link.
(function () {
  'use strict';

  const internals = window.__HULL_INTERNALS__;
  if (!internals || Object.prototype.hasOwnProperty.call(internals, 'postMessage')) {
    return;
  }

  const byteItemMember = __HULL_BYTE_ITEM_MEMBER__;
  const maxMessageText = __HULL_MAX_MESSAGE_TEXT__;
  const maxMessageItems = __HULL_MAX_MESSAGE_ITEMS__;
  const maxMessageItemBytes = __HULL_MAX_MESSAGE_ITEM_BYTES__;
  const maxInlineItemBytes = __HULL_MAX_INLINE_ITEM_BYTES__;

  // The shell's module in the web process put its functions on the global object before any script
  // ran; they are taken from there before the page's own script runs. Without the module (a document
  // the engine made without it) large answers fail with an error, and large arguments go as base64.
  const takerName = __HULL_BYTES_TAKER__;
  const takeBytes = typeof window[takerName] === 'function' ? window[takerName] : null;
  delete window[takerName];
  const parkerName = __HULL_BYTES_PARKER__;
  const parkBytes = typeof window[parkerName] === 'function' ? window[parkerName] : null;
  delete window[parkerName];

  // Taken before any page script runs, so a page that later replaces these cannot watch the posted
  // text nor break the transport.
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const apply = Reflect.apply;
  const defineProperty = Object.defineProperty;
  const hasOwn = Function.prototype.call.bind(Object.prototype.hasOwnProperty);
  const isArray = Array.isArray;
  const isView = ArrayBuffer.isView;
  const isInteger = Number.isInteger;
  const objectTag = Function.prototype.call.bind(Object.prototype.toString);
  const Bytes = Uint8Array;
  const fromCharCode = String.fromCharCode;
  const charCodeAt = Function.prototype.call.bind(String.prototype.charCodeAt);
  const sliceText = Function.prototype.call.bind(String.prototype.slice);
  const subarray = Function.prototype.call.bind(Uint8Array.prototype.subarray);
  const toBase64Text = window.btoa.bind(window);
  const fromBase64Text = window.atob.bind(window);
  // The engine's own base64 of byte arrays, where it has one: several times faster on large items.
  const nativeToBase64 = typeof Bytes.prototype.toBase64 === 'function'
    ? Function.prototype.call.bind(Bytes.prototype.toBase64) : null;
  const nativeFromBase64 = typeof Bytes.fromBase64 === 'function' ? Bytes.fromBase64 : null;
  const ErrorType = Error;
  const PromiseType = Promise;
  const EventTargetType = EventTarget;
  const addListener = EventTarget.prototype.addEventListener;
  const removeListener = EventTarget.prototype.removeEventListener;
  const dispatch = EventTarget.prototype.dispatchEvent;
  const CustomEventType = CustomEvent;
  const MouseEventType = MouseEvent;
  const preventDefault = Event.prototype.preventDefault;
  const detailOf = Object.getOwnPropertyDescriptor(CustomEvent.prototype, 'detail').get;
  const relatedTargetOf = Object.getOwnPropertyDescriptor(MouseEvent.prototype, 'relatedTarget').get;
  const createElement = Document.prototype.createElement;
  const linkEvent = __HULL_WORLD_LINK_EVENT__;
  const callEvent = __HULL_WORLD_CALL_EVENT__;
  const answerEvent = __HULL_WORLD_ANSWER_EVENT__;

  // Exchanges the private link with the courier in the shell's world. Each of the two scripts, in
  // whichever order the engine runs them, offers an element of its own on the window in an event
  // that can be cancelled: when the other is already listening it takes that element and cancels, and
  // the offer is done; otherwise this one listens for the other's offer and takes its element. Both
  // run before the page's first script, so no page listener is there to see the offer, and the
  // listener is gone once the link stands. `linked` gets the element.
  function linkWorlds(linked) {
    const offered = apply(createElement, document, ['span']);
    const offer = new MouseEventType(linkEvent, { __proto__: null, cancelable: true, relatedTarget: offered });
    if (!apply(dispatch, window, [offer])) {
      linked(offered);
      return;
    }
    const take = function (event) {
      const element = apply(relatedTargetOf, event, []);
      if (!(element instanceof EventTargetType)) {
        return;
      }
      apply(preventDefault, event, []);
      apply(removeListener, window, [linkEvent, take, true]);
      linked(element);
    };
    apply(addListener, window, [linkEvent, take, true]);
  }

  function isByte(value) {
    return isInteger(value) && value >= 0 && value <= 255;
  }

  // Appends to an array made here without passing through Array.prototype, where a page may have put
  // a setter for an index.
  function append(list, value) {
    defineProperty(list, list.length, { __proto__: null, value: value, writable: true, enumerable: true, configurable: true });
  }

  // The bytes of an ArrayBuffer or of a typed array or view, as a Uint8Array over exactly those
  // bytes, or null for anything else.
  function bytesOf(value) {
    if (objectTag(value) === '[object ArrayBuffer]') {
      return new Bytes(value);
    }
    if (!isView(value)) {
      return null;
    }
    return new Bytes(value.buffer, value.byteOffset, value.byteLength);
  }

  function base64(bytes) {
    if (nativeToBase64 !== null) {
      return nativeToBase64(bytes);
    }
    // In slices, since a function call takes only so many arguments.
    let binary = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      binary += apply(fromCharCode, null, subarray(bytes, i, i + 0x8000));
    }
    return toBase64Text(binary);
  }

  function fromBase64(text) {
    if (nativeFromBase64 !== null) {
      return apply(nativeFromBase64, Bytes, [text]);
    }
    const binary = fromBase64Text(text);
    const bytes = new Bytes(binary.length);
    for (let i = 0; i < binary.length; i += 1) {
      bytes[i] = charCodeAt(binary, i);
    }
    return bytes;
  }

  // The bytes of a raw byte payload, or null when the payload is JSON arguments. An ArrayBuffer, a
  // typed array or view, and an array whose items are all byte values go as bytes.
  function payloadBytes(payload) {
    const bytes = bytesOf(payload);
    if (bytes !== null || !isArray(payload)) {
      return bytes;
    }
    const list = new Bytes(payload.length);
    for (let i = 0; i < payload.length; i += 1) {
      if (!isByte(payload[i])) {
        return null;
      }
      list[i] = payload[i];
    }
    return list;
  }

  function tooLarge(what) {
    return new ErrorType('the command message is too large: ' + what);
  }

  // The call's text and byte items, as posted, except that a large item is still its Uint8Array, to be
  // parked (parkItems). Throws when the arguments cannot travel: JSON cannot hold them (a cycle, a
  // BigInt), they use the byte item's member name, or the message is too large.
  function encode(call) {
    const message = [''];
    let itemBytes = 0;
    function addItem(bytes) {
      itemBytes += bytes.byteLength;
      if (itemBytes > maxMessageItemBytes) {
        throw tooLarge('its bytes are more than the ' + maxMessageItemBytes + ' bytes one message may hold');
      }
      if (message.length > maxMessageItems) {
        throw tooLarge('it holds more than the ' + maxMessageItems + ' typed arrays one message may hold');
      }
      append(message, bytes.byteLength > maxInlineItemBytes && parkBytes !== null ? bytes : base64(bytes));
      return message.length - 2;
    }

    // A member whose value JSON cannot hold (undefined, a function) is left out, as JSON.stringify
    // leaves it out of an object.
    function member(name, value) {
      return value === undefined ? '' : ',"' + name + '":' + value;
    }

    let body;
    const whole = payloadBytes(call.payload);
    if (whole !== null) {
      body = member('bytes', addItem(whole));
    } else {
      let marker = null;
      const replacer = function (name, value) {
        if (name === byteItemMember && this !== marker) {
          throw new ErrorType('the arguments may not use the member name ' + byteItemMember +
            ', which stands for bytes');
        }
        const bytes = bytesOf(value);
        if (bytes === null) {
          return value;
        }
        marker = { __proto__: null };
        defineProperty(marker, byteItemMember, { __proto__: null, value: addItem(bytes), enumerable: true });
        return marker;
      };
      body = member('payload', stringify(call.payload === undefined ? {} : call.payload, replacer));
    }
    // Without its first comma: the courier puts the key in front.
    const text = '{' + sliceText(member('cmd', stringify(call.cmd)) + member('callback', stringify(call.callback)) +
      member('error', stringify(call.error)) + body, 1) + '}';
    if (text.length > maxMessageText) {
      throw tooLarge('its text is more than the ' + maxMessageText + ' bytes one message may hold');
    }
    message[0] = text;
    return message;
  }

  // Waits for steps that finish later, each added before it starts, and for the caller's own share,
  // which it ends with done() once every step is under way: then calls `ready`, or `failed` with the
  // first failure, but only after every step has finished either way.
  function join(ready, failed) {
    let waiting = 1;
    let failure = null;
    function done() {
      waiting -= 1;
      if (waiting !== 0) {
        return;
      }
      if (failure !== null) {
        failed(failure);
        return;
      }
      ready();
    }
    const steps = { __proto__: null };
    steps.add = function () {
      waiting += 1;
    };
    steps.done = done;
    steps.fail = function (error) {
      if (failure === null) {
        failure = error;
      }
      done();
    };
    return steps;
  }

  // Hands each large byte item of `message` to the native side and puts [token] in its place; then
  // calls `ready`, or `failed` with the first refusal once every item has had its answer. The module
  // copies the bytes before parkBytes returns, all within the call to postMessage, so page script
  // cannot change them between the check of their size and their journey.
  function parkItems(message, ready, failed) {
    const steps = join(ready, failed);
    for (let i = 1; i < message.length; i += 1) {
      const item = message[i];
      if (typeof item === 'string') {
        continue;
      }
      steps.add();
      apply(parkBytes, null, [item, function (token, reason) {
        if (typeof token !== 'string') {
          steps.fail(new ErrorType('the bytes of the call could not be handed to the shell: ' + reason));
          return;
        }
        message[i] = [token];
        steps.done();
      }]);
    }
    steps.done();
  }

  // The answer as {ok, value}, in an object without a prototype: a `then` a page put on
  // Object.prototype would otherwise be called with it when the promise settles.
  function answerOf(parsed) {
    const answer = { __proto__: null };
    answer.ok = parsed.ok;
    answer.value = parsed.value;
    return answer;
  }

  // Takes the parked item under `token` and hands its bytes to `found`, or an error to `failed`.
  // Callbacks rather than a promise of the bytes: settling a promise with them would look for a
  // `then` that page script may have put on their prototype.
  function takeParked(token, found, failed) {
    if (takeBytes === null) {
      failed(new ErrorType('the bytes of the answer cannot be taken: the shell\'s web process module is missing'));
      return;
    }
    apply(takeBytes, null, [token, function (bytes) {
      // The module hands over a Uint8Array or null; isView reads the value itself, where a tag
      // could be one a page put on the typed arrays' prototype.
      if (bytes === null || !isView(bytes)) {
        failed(new ErrorType('the bytes of the answer could no longer be fetched'));
        return;
      }
      found(bytes);
    }]);
  }

  // Settles with the answer, once every parked byte item of `reply` has been taken; with undefined
  // for a reply that is no answer.
  function decode(reply, resolve, reject) {
    if (typeof reply === 'string') {
      resolve(answerOf(parse(reply)));
      return;
    }
    if (!isArray(reply) || typeof reply[0] !== 'string') {
      resolve(undefined);
      return;
    }
    const items = { __proto__: null };
    const steps = join(function () {
      try {
        resolve(answerOf(parse(reply[0], function (name, value) {
          if (typeof value !== 'object' || value === null || !hasOwn(value, byteItemMember)) {
            return value;
          }
          const item = items[value[byteItemMember]];
          return item !== undefined ? item : new Bytes(0);
        })));
      } catch (error) {
        reject(error);
      }
    }, reject);
    for (let i = 1; i < reply.length; i += 1) {
      const item = reply[i];
      if (typeof item === 'string') {
        items[i - 1] = fromBase64(item);
      } else if (isArray(item) && typeof item[0] === 'string') {
        // Every parked item is taken, also after another failed, so none waits for its timeout.
        steps.add();
        takeParked(item[0], function (bytes) {
          items[i - 1] = bytes;
          steps.done();
        }, steps.fail);
      }
    }
    steps.done();
  }

  // Calls reach the native side in the order page script made them, also when an earlier one still
  // waits for its bytes to be parked: a later call to set the same thing must not be overtaken.
  // queue() gives a call its place; the function it returns takes what to do once the call is ready,
  // which runs as soon as every call before it has gone. Kept in an object without a prototype, not an
  // array, whose methods page script may have replaced.
  const waitingCalls = { __proto__: null };
  let firstWaiting = 0;
  let nextPlace = 0;

  function queue() {
    const place = nextPlace;
    nextPlace += 1;
    waitingCalls[place] = null;
    return function (send) {
      waitingCalls[place] = send;
      while (firstWaiting < nextPlace && waitingCalls[firstWaiting] !== null) {
        const ready = waitingCalls[firstWaiting];
        delete waitingCalls[firstWaiting];
        firstWaiting += 1;
        ready();
      }
    };
  }

  // The calls handed to the courier that wait for their reply, by number, each with what settles it.
  const replies = { __proto__: null };
  let nextCall = 0;
  let link = null;

  // The courier's reply to call `number`: [number, reply, null] once the native side replied (the
  // reply null when it gave none), or [number, null, reason] when the call could not be posted. Each
  // member is there, so that reading it never looks at the array's prototype.
  function onAnswer(event) {
    const detail = apply(detailOf, event, []);
    if (!isArray(detail) || !isInteger(detail[0]) || replies[detail[0]] === undefined) {
      return;
    }
    const settle = replies[detail[0]];
    delete replies[detail[0]];
    if (typeof detail[2] === 'string') {
      settle.reject(new ErrorType(detail[2]));
      return;
    }
    try {
      decode(detail[1], settle.resolve, settle.reject);
    } catch (failure) {
      settle.reject(failure);
    }
  }

  linkWorlds(function (element) {
    link = element;
    apply(addListener, link, [answerEvent, onAnswer, false]);
  });

  // Hands `message` to the courier, which posts it before this returns; false when no courier took it.
  function post(message, resolve, reject) {
    const number = nextCall;
    nextCall += 1;
    const settle = { __proto__: null };
    settle.resolve = resolve;
    settle.reject = reject;
    replies[number] = settle;
    const event = new CustomEventType(callEvent, { __proto__: null, cancelable: true, detail: [number, message] });
    if (apply(dispatch, link, [event])) {
      delete replies[number];
      return false;
    }
    return true;
  }

  function unavailable() {
    return new ErrorType('the hull command transport is not available in this document');
  }

  function postMessage(call) {
    return new PromiseType(function (resolve, reject) {
      if (link === null) {
        reject(unavailable());
        return;
      }
      let message;
      try {
        message = encode(call);
      } catch (failure) {
        // Arguments that cannot travel fail here, in page script, and nothing is posted.
        reject(failure);
        return;
      }
      const turn = queue();
      parkItems(message, function () {
        turn(function () {
          if (!post(message, resolve, reject)) {
            reject(unavailable());
          }
        });
      }, function (failure) {
        turn(function () {
          reject(failure);
        });
      });
    });
  }

  defineProperty(internals, 'postMessage', {
    value: postMessage,
    writable: false,
    enumerable: true,
    configurable: false,
  });
})();
