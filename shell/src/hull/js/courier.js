// The courier: the one script of the shell's own script world, where the web view's message handler
// is registered and page script cannot reach. It holds this run's invocation key and posts the calls
// the transport in the page's world (transport.js) hands it over their private link, and hands each
// reply back the same way.
//
// What arrives over the link was built in the page's world, where page script may have changed
// anything, so it is taken as untrusted: a call must be [number, message], its message an array of
// the call's text and its byte items, each item a base64 string or [token], every string within the
// limits of one message. The engine copies the call from the page's world into this one, and the copy
// is plain data: a string is a string here, whatever page script did to its prototypes. Anything else
// is refused here, so the native side only ever gets messages of the transport's form and size.
(function () {
  'use strict';

  // A document runs its scripts once; this guards against a second run linking a second time.
  if (window.__HULL_COURIER__ === true) {
    return;
  }
  window.__HULL_COURIER__ = true;

  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers ? handlers[__HULL_HANDLER_NAME__] : undefined;
  if (!handler) {
    return;
  }
  const invokeKey = __HULL_INVOKE_KEY__;
  const maxMessageText = __HULL_MAX_MESSAGE_TEXT__;
  const maxMessageItems = __HULL_MAX_MESSAGE_ITEMS__;
  const maxMessageItemBytes = __HULL_MAX_MESSAGE_ITEM_BYTES__;
  const linkEvent = __HULL_WORLD_LINK_EVENT__;
  const callEvent = __HULL_WORLD_CALL_EVENT__;
  const answerEvent = __HULL_WORLD_ANSWER_EVENT__;
  // A parked item's token is 64 hexadecimal digits; a little room beyond costs nothing.
  const maxTokenText = 128;
  // The base64 text of the most bytes one message may hold, with room for each item's padding.
  const maxItemText = Math.ceil(maxMessageItemBytes / 3) * 4;

  function tooLarge(what) {
    return 'the command message is too large: ' + what;
  }

  // The message as posted, with the key in front of its text; or, for a message of the transport's
  // form that is too large, the reason as a string; or null for anything else.
  function keyed(message) {
    if (!Array.isArray(message) || message.length < 1) {
      return null;
    }
    if (message.length > maxMessageItems + 1) {
      return tooLarge('it holds more than the ' + maxMessageItems + ' typed arrays one message may hold');
    }
    const text = message[0];
    if (typeof text !== 'string' || text[0] !== '{') {
      return null;
    }
    const posted = ['{"key":"' + invokeKey + '"' + (text === '{}' ? '}' : ',' + text.slice(1))];
    if (posted[0].length > maxMessageText) {
      return tooLarge('its text is more than the ' + maxMessageText + ' bytes one message may hold');
    }
    let itemText = 0;
    for (let i = 1; i < message.length; i += 1) {
      const item = message[i];
      if (typeof item === 'string') {
        itemText += item.length;
      } else if (!Array.isArray(item) || item.length !== 1 || typeof item[0] !== 'string' ||
                 item[0].length > maxTokenText) {
        return null;
      }
      if (itemText > maxItemText + 4 * i) {
        return tooLarge('its bytes are more than the ' + maxMessageItemBytes + ' bytes one message may hold');
      }
      posted.push(typeof item === 'string' ? item : [item[0]]);
    }
    return posted;
  }

  // The reply to call `number`, as transport.js reads it.
  function answer(link, number, reply, failure) {
    const detail = [number, reply === undefined ? null : reply, failure];
    link.dispatchEvent(new CustomEvent(answerEvent, { detail: detail }));
  }

  function carry(link, event) {
    const call = event.detail;
    if (!Array.isArray(call) || call.length !== 2 || !Number.isInteger(call[0])) {
      return;
    }
    const number = call[0];
    const posted = keyed(call[1]);
    if (posted === null) {
      return;
    }
    // Taken: the transport settles the call from the answer that follows.
    event.preventDefault();
    if (typeof posted === 'string') {
      answer(link, number, null, posted);
      return;
    }
    handler.postMessage(posted).then(function (reply) {
      answer(link, number, reply, null);
    }, function (failure) {
      answer(link, number, null, 'the command could not be posted: ' + String(failure));
    });
  }

  function linked(link) {
    link.addEventListener(callEvent, function (event) {
      carry(link, event);
    });
  }

  // The same exchange as transport.js's linkWorlds: whichever of the two runs second offers its
  // element to the one that listens already.
  const offered = document.createElement('span');
  if (!window.dispatchEvent(new MouseEvent(linkEvent, { cancelable: true, relatedTarget: offered }))) {
    linked(offered);
    return;
  }
  const take = function (event) {
    if (!(event.relatedTarget instanceof EventTarget)) {
      return;
    }
    event.preventDefault();
    window.removeEventListener(linkEvent, take, true);
    linked(event.relatedTarget);
  };
  window.addEventListener(linkEvent, take, true);
})();
