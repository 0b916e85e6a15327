// The window section's drag script. A primary-button press on an element that carries
// data-hull-drag-region moves the window (first press of a series) or toggles maximise (second press).
// It listens on the document, so on the way up from the pressed element it runs before any listener on
// the window, and a press it takes reaches no further listener.
(function () {
  'use strict';

  const internals = window.__HULL_INTERNALS__;
  if (!internals || internals.services.dragRegions) {
    return;
  }
  internals.services.dragRegions = true;
  const invoke = internals.invoke;
  const attribute = 'data-hull-drag-region';

  document.addEventListener('mousedown', function (event) {
    // Only the pressed element itself counts; its ancestors are not consulted.
    const element = event.target;
    if (element === null || typeof element.getAttribute !== 'function') {
      return;
    }
    const region = element.getAttribute(attribute);
    if (region === null || region === 'false') {
      return;
    }
    if (event.button !== 0 || (event.detail !== 1 && event.detail !== 2)) {
      return;
    }
    event.preventDefault();
    event.stopImmediatePropagation();
    const command = event.detail === 2 ? 'plugin:window|internal_toggle_maximize' : 'plugin:window|start_dragging';
    // Empty arguments: the command acts on the window whose page sent it. A refusal changes nothing and
    // is not the page's concern.
    invoke(command, {}).catch(function () {});
  });
})();
