// The opener's link interception. A click with the main button on a link that would open elsewhere
// (target "_blank", or Ctrl or Shift held) and whose address is a web, mail or telephone address goes to
// the opener, which opens it with the desktop's handler if its address check allows. Every other click
// keeps the web view's default behaviour.
(function () {
  'use strict';

  const internals = window.__HULL_INTERNALS__;
  if (!internals || internals.services.openerLinks) {
    return;
  }
  internals.services.openerLinks = true;
  const invoke = internals.invoke;
  const schemes = ['http:', 'https:', 'mailto:', 'tel:'];

  // HTML links hold text; SVG links hold animated values whose base value is the text.
  function text(value) {
    if (typeof value === 'string') {
      return value;
    }
    return value && typeof value.baseVal === 'string' ? value.baseVal : '';
  }

  window.addEventListener('click', function (event) {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) {
      return;
    }
    const path = typeof event.composedPath === 'function' ? event.composedPath() : [];
    const link = path.find(function (node) {
      return node && typeof node.nodeName === 'string' && node.nodeName.toUpperCase() === 'A';
    });
    if (!link) {
      return;
    }
    const href = text(link.href);
    if (href === '') {
      return;
    }
    if (text(link.target) !== '_blank' && !event.ctrlKey && !event.shiftKey) {
      return;
    }
    let url;
    try {
      url = new URL(href, document.baseURI);
    } catch (failure) {
      return;
    }
    if (!schemes.includes(url.protocol)) {
      return;
    }
    event.preventDefault();
    invoke('plugin:opener|open_url', { url: url.href }).catch(function () {});
  });
})();
