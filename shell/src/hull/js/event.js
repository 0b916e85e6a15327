// The event section's listener bookkeeping: which callback serves which listener, so that ending a
// listener also forgets its callback.
(function () {
  'use strict';

  const internals = window.__HULL_INTERNALS__;
  if (!internals || !internals.event || typeof internals.event.registerListener === 'function') {
    return;
  }
  // event name -> Map(listener id -> callback id)
  const listeners = new Map();

  internals.event.registerListener = function (event, eventId, handlerId) {
    if (!listeners.has(event)) {
      listeners.set(event, new Map());
    }
    listeners.get(event).set(eventId, handlerId);
  };

  internals.event.unregisterListener = function (event, eventId) {
    const forEvent = listeners.get(event);
    if (forEvent === undefined || !forEvent.has(eventId)) {
      return;
    }
    internals.unregisterCallback(forEvent.get(eventId));
    forEvent.delete(eventId);
    if (forEvent.size === 0) {
      listeners.delete(event);
    }
  };
})();
