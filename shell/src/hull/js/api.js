// The shell's script interface object, window.__HULL__: sections core, window, event, path and app.
// The opener's section is added by the next script. Everything here sends its commands through
// __HULL_INTERNALS__.invoke.
(function () {
  'use strict';

  const internals = window.__HULL_INTERNALS__;
  if (!internals || typeof internals.invoke !== 'function') {
    return;
  }
  let api = window.__HULL__;
  if (typeof api !== 'object' || api === null) {
    api = {};
    Object.defineProperty(window, '__HULL__', {
      value: api,
      writable: false,
      enumerable: false,
      configurable: false,
    });
  }
  if (api.core) {
    return;
  }
  const invoke = internals.invoke;

  api.core = Object.freeze({
    invoke: function (cmd, args) {
      return invoke(cmd, args);
    },
    transformCallback: internals.transformCallback,
    convertFileSrc: internals.convertFileSrc,
  });

  // Window handle operations: method name, then the window section's command. Each sends
  // {label} of the handle's window.
  const windowOperations = [
    ['minimize', 'minimize'],
    ['maximize', 'maximize'],
    ['unmaximize', 'unmaximize'],
    ['toggleMaximize', 'toggle_maximize'],
    ['close', 'close'],
    ['startDragging', 'start_dragging'],
    ['isMaximized', 'is_maximized'],
    ['isMinimized', 'is_minimized'],
    ['isFullscreen', 'is_fullscreen'],
    ['isFocused', 'is_focused'],
    ['isDecorated', 'is_decorated'],
    ['isResizable', 'is_resizable'],
    ['isVisible', 'is_visible'],
    ['title', 'title'],
    ['scaleFactor', 'scale_factor'],
    ['innerSize', 'inner_size'],
    ['outerSize', 'outer_size'],
    ['innerPosition', 'inner_position'],
    ['outerPosition', 'outer_position'],
  ];

  function HullWindow(label) {
    this.label = label;
  }
  windowOperations.forEach(function (operation) {
    const command = 'plugin:window|' + operation[1];
    HullWindow.prototype[operation[0]] = function () {
      return invoke(command, { label: this.label });
    };
  });

  // The handle of the window that shows this page. Obtaining it sends nothing.
  function getCurrentWindow() {
    return new HullWindow(internals.metadata.currentWindow.label);
  }

  api.window = Object.freeze({ Window: HullWindow, getCurrentWindow: getCurrentWindow });

  // Events. A listener's handler is registered as a callback that the native side runs by its id.
  function eventTarget(target) {
    if (target === undefined) {
      return { kind: 'Any' };
    }
    return typeof target === 'string' ? { kind: 'AnyLabel', label: target } : target;
  }

  function unlisten(event, eventId) {
    internals.event.unregisterListener(event, eventId);
    return invoke('plugin:event|unlisten', { event: event, eventId: eventId });
  }

  function listen(event, handler, options) {
    const handlerId = internals.transformCallback(handler);
    return invoke('plugin:event|listen', {
      event: event,
      target: eventTarget(options && options.target),
      handler: handlerId,
    }).then(function (eventId) {
      internals.event.registerListener(event, eventId, handlerId);
      return function () {
        return unlisten(event, eventId);
      };
    }, function (failure) {
      internals.unregisterCallback(handlerId);
      throw failure;
    });
  }

  function once(event, handler, options) {
    let stop = null;
    let fired = false;
    return listen(event, function (message) {
      if (fired) {
        return;
      }
      fired = true;
      if (stop !== null) {
        stop().catch(function () {});
      }
      handler(message);
    }, options).then(function (unlistenFn) {
      stop = unlistenFn;
      return unlistenFn;
    });
  }

  function emit(event, payload) {
    return invoke('plugin:event|emit', { event: event, payload: payload });
  }

  function emitTo(target, event, payload) {
    return invoke('plugin:event|emit_to', { target: eventTarget(target), event: event, payload: payload });
  }

  api.event = Object.freeze({ listen: listen, once: once, emit: emit, emitTo: emitTo });

  // Paths. The native side answers, so page script gets this system's rules and folders. A folder
  // kind goes by its number here; the native side takes its name as well.
  const separators = internals.services.path || { sep: '/', delimiter: ':' };
  // The folder kinds by name and number, written in at build time from the native side's table.
  const BaseDirectory = Object.freeze(__HULL_BASE_DIRECTORIES__);

  // Path operation method name, the path section's command, and the names of its arguments.
  const pathOperations = [
    ['basename', 'basename', ['path', 'ext']],
    ['dirname', 'dirname', ['path']],
    ['extname', 'extname', ['path']],
    ['isAbsolute', 'is_absolute', ['path']],
    ['normalize', 'normalize', ['path']],
    ['resolveDirectory', 'resolve_directory', ['directory', 'path']],
  ];

  const path = {
    sep: separators.sep,
    delimiter: separators.delimiter,
    BaseDirectory: BaseDirectory,
    // Both take any number of parts.
    join: function () {
      return invoke('plugin:path|join', { paths: Array.prototype.slice.call(arguments) });
    },
    resolve: function () {
      return invoke('plugin:path|resolve', { paths: Array.prototype.slice.call(arguments) });
    },
  };
  pathOperations.forEach(function (operation) {
    const command = 'plugin:path|' + operation[1];
    const names = operation[2];
    path[operation[0]] = function () {
      // Arguments left out are not sent, so the native side sees them as not given.
      const args = {};
      for (let i = 0; i < names.length && i < arguments.length; i += 1) {
        if (arguments[i] !== undefined) {
          args[names[i]] = arguments[i];
        }
      }
      return invoke(command, args);
    };
  });
  api.path = Object.freeze(path);

  api.app = Object.freeze({
    getName: function () {
      return invoke('plugin:app|name');
    },
    getVersion: function () {
      return invoke('plugin:app|version');
    },
    getIdentifier: function () {
      return invoke('plugin:app|identifier');
    },
    getHullVersion: function () {
      return invoke('plugin:app|hull_version');
    },
    getBundleType: function () {
      return invoke('plugin:app|bundle_type');
    },
  });
})();
