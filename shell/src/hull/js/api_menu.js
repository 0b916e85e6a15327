// The menu section of the script interface: window.__HULL__.menu. Every function sends one command of
// the "menu" section and resolves with its answer; menus and items are passed as the rids that `new`,
// `items` and `get` answer with ([rid, kind]: pass the rid).
(function () {
  'use strict';

  const internals = window.__HULL_INTERNALS__;
  const api = window.__HULL__;
  if (!internals || typeof api !== 'object' || api === null || api.menu) {
    return;
  }
  const invoke = internals.invoke;

  // Function name, the section's command, and the names of the arguments after the rid.
  const operations = [
    ['append', 'append', ['items']],
    ['prepend', 'prepend', ['items']],
    ['insert', 'insert', ['items', 'position']],
    ['remove', 'remove', ['item']],
    ['removeAt', 'remove_at', ['position']],
    ['items', 'items', []],
    ['get', 'get', ['id']],
    ['popup', 'popup', ['at', 'window']],
    ['setAsAppMenu', 'set_as_app_menu', []],
    ['setAsWindowMenu', 'set_as_window_menu', ['window']],
    ['text', 'text', []],
    ['setText', 'set_text', ['text']],
    ['isEnabled', 'is_enabled', []],
    ['setEnabled', 'set_enabled', ['enabled']],
    ['isChecked', 'is_checked', []],
    ['setChecked', 'set_checked', ['checked']],
    ['setAccelerator', 'set_accelerator', ['accelerator']],
    ['setIcon', 'set_icon', ['icon']],
    ['setAsWindowsMenuForNSApp', 'set_as_windows_menu_for_nsapp', []],
    ['setAsHelpMenuForNSApp', 'set_as_help_menu_for_nsapp', []],
  ];

  const menu = {
    // kind: 'menu', 'submenu', 'normal', 'check', 'icon' or 'predefined'.
    new: function (kind, options) {
      return invoke('plugin:menu|new', { kind: kind, options: options });
    },
    createDefault: function () {
      return invoke('plugin:menu|create_default', {});
    },
    // Calls handler(id) for each item chosen in this page's window; resolves with a function that
    // stops.
    onChosen: function (handler) {
      return api.event.listen('hull://menu', function (event) {
        handler(event.payload);
      }, { target: internals.metadata.currentWindow.label });
    },
  };
  operations.forEach(function (operation) {
    const command = 'plugin:menu|' + operation[1];
    const names = operation[2];
    menu[operation[0]] = function (rid) {
      // Arguments left out are not sent, so the native side sees them as not given.
      const args = { rid: rid };
      for (let i = 0; i < names.length && i + 1 < arguments.length; i += 1) {
        if (arguments[i + 1] !== undefined) {
          args[names[i]] = arguments[i + 1];
        }
      }
      return invoke(command, args);
    };
  });
  api.menu = Object.freeze(menu);
})();
