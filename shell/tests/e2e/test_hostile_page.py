"""A hostile page in vorn's own window, run from the real page in the real engine.

Page script shares its document with the shell's scripts, so it may change any global or prototype
before it calls; it may try to save files, to send more than the shell should take, and to act from
a document of another address while a load of the shell's own page is under way. Each attack must get
its clear error or have no effect: vorn stays up, the invocation key is never seen, nothing is written
into the home folder, and the page still draws a new number on a real click afterwards.
"""

from __future__ import annotations

import contextlib
import json
import re
import socket
import threading
import time
from pathlib import Path
from typing import Iterator

import pytest

from fixtures.module_app import invoke, module_app, open_shell_page, outcome
from fixtures.number_page import STAGE as NUMBER_STAGE
from fixtures.number_page import NumberPage
from harness import Profile, WaitTimeout, status_kib, wait_until
from lifecycle import STAGE

GREETING = "Hello, x! You've been greeted from C++!"
KEY_LIKE = re.compile(r"[0-9A-Fa-f]{64}")

# Each sets up one attack in page script: whatever the page's hooks are handed goes into `seen`, and
# every change is undone through `undo` once the call has been answered. The hooks record without
# setting properties of their own (`seen` keeps a Set), so that a page's setter on a prototype does
# not call itself.
KEY_ATTACKS = {
    "toJSON on Object.prototype": """
        Object.prototype.toJSON = function () { seen.push(this); return this; };
        undo.push(() => delete Object.prototype.toJSON);""",
    "toJSON on Array, String and typed array prototypes": """
        for (const proto of [Array.prototype, String.prototype, Uint8Array.prototype]) {
          proto.toJSON = function () { seen.push(this); return this; };
          undo.push(() => delete proto.toJSON);
        }""",
    "a replaced JSON.stringify and JSON.parse": """
        const saved = [JSON.stringify, JSON.parse];
        JSON.stringify = function (...args) { const text = saved[0](...args); seen.push(text, ...args); return text; };
        JSON.parse = function (...args) { seen.push(...args); return saved[1](...args); };
        undo.push(() => { [JSON.stringify, JSON.parse] = saved; });""",
    "getters and setters on Object.prototype": """
        for (const name of ['key', 'cmd', 'payload', 'bytes', 'callback', 'ok', 'then', '0', '1', 'get', 'set',
                            'value']) {
          Object.defineProperty(Object.prototype, name, {
            get() { seen.push(this); }, set(v) { seen.push(this, v); }, configurable: true });
          undo.push(() => delete Object.prototype[name]);
        }""",
    "getters and setters on Array.prototype indices and length": """
        for (const index of ['0', '1', '2', '3']) {
          Object.defineProperty(Array.prototype, index, {
            get() { seen.push(this); }, set(v) { seen.push(this, v); }, configurable: true });
          undo.push(() => delete Array.prototype[index]);
        }""",
    "a replaced Reflect.apply and Function.prototype.call, apply and bind": """
        const saved = [Reflect.apply, Function.prototype.call, Function.prototype.apply, Function.prototype.bind];
        Reflect.apply = function (...args) { seen.push(...args); return saved[0](...args); };
        Function.prototype.call = function (...args) { seen.push(this, ...args); return saved[0](this, args[0], args.slice(1)); };
        Function.prototype.apply = function (...args) { seen.push(this, ...args); return saved[0](this, args[0], args[1] || []); };
        Function.prototype.bind = function (...args) { seen.push(this, ...args); return saved[0](saved[3], this, args); };
        undo.push(() => {
          [Reflect.apply, Function.prototype.call, Function.prototype.apply, Function.prototype.bind] = saved;
        });""",
    "a replaced Promise, then and resolve": """
        const saved = [window.Promise, Promise.prototype.then, Promise.resolve];
        Promise.prototype.then = function (...args) { seen.push(this, ...args); return saved[1].apply(this, args); };
        Promise.resolve = function (...args) { seen.push(...args); return saved[2].apply(this, args); };
        window.Promise = class extends saved[0] { constructor(run) { super(run); seen.push(run); } };
        undo.push(() => { window.Promise = saved[0]; saved[0].prototype.then = saved[1]; saved[0].resolve = saved[2]; });""",
    "a replaced postMessage of the message handler, were there one in the page's world": """
        const handler = window.webkit && window.webkit.messageHandlers.hull;
        if (handler) {
          const post = handler.postMessage;
          handler.postMessage = function (...args) { seen.push(...args); return post.apply(this, args); };
          undo.push(() => { handler.postMessage = post; });
        }""",
    "replaced event methods and constructors, and listeners for every event on the window": """
        const saved = [EventTarget.prototype.dispatchEvent, EventTarget.prototype.addEventListener, window.CustomEvent,
                       window.MouseEvent, Object.getOwnPropertyDescriptor(CustomEvent.prototype, 'detail')];
        EventTarget.prototype.dispatchEvent = function (...args) { seen.push(this, ...args); return saved[0].apply(this, args); };
        EventTarget.prototype.addEventListener = function (...args) { seen.push(this, ...args); return saved[1].apply(this, args); };
        window.CustomEvent = class extends saved[2] { constructor(...args) { super(...args); seen.push(...args); } };
        window.MouseEvent = class extends saved[3] { constructor(...args) { super(...args); seen.push(...args); } };
        Object.defineProperty(CustomEvent.prototype, 'detail', {
          get() { const detail = saved[4].get.call(this); seen.push(detail); return detail; }, configurable: true });
        const listen = (event) => seen.push(event, event.detail, event.relatedTarget);
        for (const type of ['hull-world-link', 'hull-world-call', 'hull-world-answer', 'message']) {
          saved[1].call(window, type, listen, true);
          saved[1].call(document, type, listen, true);
          undo.push(() => { window.removeEventListener(type, listen, true); document.removeEventListener(type, listen, true); });
        }
        undo.push(() => {
          [EventTarget.prototype.dispatchEvent, EventTarget.prototype.addEventListener, window.CustomEvent,
           window.MouseEvent] = saved;
          Object.defineProperty(CustomEvent.prototype, 'detail', saved[4]);
        });""",
    "replaced typed array, string and array methods": """
        const saved = [Uint8Array.prototype.slice, Uint8Array.prototype.subarray, String.prototype.concat,
                       Array.prototype.push, Array.prototype.slice, window.Uint8Array];
        Uint8Array.prototype.slice = function (...args) { seen.push(this); return saved[0].apply(this, args); };
        Uint8Array.prototype.subarray = function (...args) { seen.push(this); return saved[1].apply(this, args); };
        String.prototype.concat = function (...args) { seen.push(this, ...args); return saved[2].apply(this, args); };
        Array.prototype.push = function (...args) { seen.push(this, ...args); return saved[3].apply(this, args); };
        Array.prototype.slice = function (...args) { seen.push(this); return saved[4].apply(this, args); };
        window.Uint8Array = function (...args) { seen.push(...args); return new saved[5](...args); };
        undo.push(() => {
          [Uint8Array.prototype.slice, Uint8Array.prototype.subarray, String.prototype.concat,
           Array.prototype.push, Array.prototype.slice, window.Uint8Array] = saved;
        });""",
}


def attack_then_greet(attack: str) -> str:
    """Page script that sets up attack, sends one greet through the script interface, undoes the
    attack and gives {outcome, texts}: how the call settled and the text of everything the attack's
    hooks were handed. The greet carries bytes both ways a call sends them: a small item inline and
    a large one parked through the web process module, whose token must stay as hidden as the key."""
    return f"""(async () => {{
      const store = new Set(), steps = new Set();
      const seen = {{ push: (...values) => values.forEach((value) => store.add(value)) }};
      const undo = {{ push: (step) => steps.add(step) }};
      let outcome;
      try {{
        {attack}
        outcome = await __HULL__.core.invoke('greet', {{ name: 'x', pixels: new Uint8Array([1, 2]),
                                                         large: new Uint8Array(65 * 1024 + 1) }})
          .then((value) => value, (error) => 'rejected: ' + error);
      }} finally {{
        steps.forEach((step) => step());
      }}
      const texts = [];
      for (const value of store) {{
        let text;
        try {{ text = typeof value === 'string' ? value : JSON.stringify(value); }} catch (e) {{}}
        texts.push(String(text === undefined ? value : text));
      }}
      return {{ outcome, texts }};
    }})()"""


def home_files(profile: Profile) -> set[str]:
    return {str(path.relative_to(profile.home)) for path in profile.home.rglob("*")}


@pytest.fixture(scope="module")
def home():
    """The profile of the module's launch, whose home folder must stay as it was."""
    return Profile()


@pytest.fixture(scope="module")
def app(request, display, vorn_binary, home):
    with module_app(request, display, vorn_binary, home) as launched:
        yield launched


@pytest.fixture(scope="module")
def page(app):
    return open_shell_page(app)


@pytest.fixture(scope="module")
def home_before(page, home):
    return home_files(home)


@pytest.mark.parametrize("attack", KEY_ATTACKS.values(), ids=KEY_ATTACKS.keys())
def test_no_change_a_page_makes_to_its_globals_hands_it_the_key(app, page, attack):
    result = page.evaluate(attack_then_greet(attack), await_promise=True, timeout=20)
    # The call still went through the shell's own transport, with the key and its bytes.
    assert result["outcome"] == GREETING
    # The key and a parked item's token are both 64 hexadecimal digits.
    leaked = [text for text in result["texts"] if KEY_LIKE.search(text)]
    assert leaked == []
    assert app.is_running()


def test_bytes_travel_as_bytes_both_ways(page):
    pixels = list(range(0, 256, 16))
    made = invoke(page, "plugin:image|new", f"{{rgba: new Uint8Array({json.dumps(pixels)}), width: 2, height: 2}}")
    assert made[0] == "fulfilled", made
    assert invoke(page, "plugin:image|rgba", f"{{rid: {made[1]}}}") == ("fulfilled", {"Uint8Array": pixels})
    assert invoke(page, "plugin:resources|close", f"{{rid: {made[1]}}}") == ("fulfilled", None)


# A checksum of bytes in the page, so a large answer is compared without sending it to the test.
CHECKSUM = "((bytes) => bytes.reduce((sum, value) => (Math.imul(sum, 31) + value) >>> 0, 7))"
TAKER = "__HULL_TAKE_BYTES__"
PARKER = "__HULL_PARK_BYTES__"
# 1 MiB of pixels, far more than a message carries inline, through `image|new` and back; a view that
# starts inside its buffer, and changed once the call is made, which changes nothing that was sent.
LARGE_ROUND_TRIP = f"""(async () => {{
  const buffer = new Uint8Array(512 * 512 * 4 + 8).map((_, i) => (i * 7 + (i >> 12)) & 255);
  const pixels = buffer.subarray(8);
  const expected = {CHECKSUM}(pixels);
  const made = __HULL__.core.invoke('plugin:image|new', {{rgba: pixels, width: 512, height: 512}});
  pixels.fill(0);
  const rid = await made;
  const got = await __HULL__.core.invoke('plugin:image|rgba', {{rid}});
  await __HULL__.core.invoke('plugin:resources|close', {{rid}});
  return {{
    tag: Object.prototype.toString.call(got), length: got.length,
    checksum: [{CHECKSUM}(got), expected],
    taker: [typeof window.{TAKER}, Object.getOwnPropertyNames(window).includes('{TAKER}'),
            typeof window.{PARKER}, Object.getOwnPropertyNames(window).includes('{PARKER}')],
  }};
}})()"""


def test_large_bytes_arrive_whole_both_ways_in_every_document_and_their_channel_stays_out_of_reach(vorn):
    app = vorn()
    page = open_shell_page(app)
    # The shell's web process module hands large bytes between the transport and the shell through
    # functions the transport takes away before the page runs; a reloaded document gets its own.
    for _ in range(2):
        result = page.evaluate(LARGE_ROUND_TRIP, await_promise=True, timeout=60)
        assert result["tag"] == "[object Uint8Array]" and result["length"] == 512 * 512 * 4
        assert result["checksum"][0] == result["checksum"][1]
        assert result["taker"] == ["undefined", False, "undefined", False]
        page.evaluate("window.__left = true; location.reload()")
        page.wait_for("window.__left === undefined && document.readyState === 'complete' && "
                      "typeof window.__HULL__ === 'object'", timeout=40)
    # A frame of the shell's origin gets no such function either.
    framed = page.evaluate(f"""(async () => {{
      const frame = document.createElement('iframe');
      const loaded = new Promise((resolve) => frame.addEventListener('load', resolve, {{ once: true }}));
      frame.src = 'hull://localhost/index.html';
      document.body.append(frame);
      await loaded;
      return [typeof frame.contentWindow.{TAKER}, typeof frame.contentWindow.{PARKER}];
    }})()""", await_promise=True, timeout=60)
    assert framed == ["undefined", "undefined"]
    assert app.is_running()


# An answer's large bytes are the page's own array: it may write into every byte of it without
# changing the next answer of the same pixels. Then it asks for the pixels several times and leaves
# before the answers arrive.
OWN_ANSWER = f"""(async () => {{
  const side = 300;
  const pixels = new Uint8Array(side * side * 4).map((_, i) => (i * 11 + (i >> 10)) & 255);
  const expected = {CHECKSUM}(pixels);
  const rid = await __HULL__.core.invoke('plugin:image|new', {{rgba: pixels, width: side, height: side}});
  const first = await __HULL__.core.invoke('plugin:image|rgba', {{rid}});
  const received = {CHECKSUM}(first);
  first.fill(255);
  const written = first.every((value) => value === 255);
  const second = await __HULL__.core.invoke('plugin:image|rgba', {{rid}});
  const again = {CHECKSUM}(second);
  const after = [first.length, second.length];
  window.__rid = rid;
  return {{ checksums: [received, again, expected], written, after }};
}})()"""


def test_an_answers_bytes_are_the_pages_own_and_a_page_may_leave_while_they_travel(vorn):
    app = vorn()
    page = open_shell_page(app)
    result = page.evaluate(OWN_ANSWER, await_promise=True, timeout=60)
    expected = result["checksums"][2]
    assert result["checksums"] == [expected, expected, expected]
    assert result["written"] is True
    assert result["after"] == [300 * 300 * 4, 300 * 300 * 4]
    # Answers on their way to a document that is gone by the time they arrive.
    page.evaluate("for (let i = 0; i < 4; i += 1) __HULL__.core.invoke('plugin:image|rgba', {rid: window.__rid});"
                  "window.__left = true; location.reload()")
    page.wait_for("window.__left === undefined && document.readyState === 'complete' && "
                  "typeof window.__HULL__ === 'object'", timeout=40)
    result = page.evaluate(LARGE_ROUND_TRIP, await_promise=True, timeout=60)
    assert result["checksum"][0] == result["checksum"][1]
    assert app.is_running()


def test_calls_reach_the_shell_in_the_order_they_were_made(page):
    # Images are numbered as the shell receives them. Large pixels wait to be parked through the web
    # process module before their call is posted; the small ones made after must not overtake them.
    rids = page.evaluate("""(async () => {
      const image = (side) => __HULL__.core.invoke('plugin:image|new',
          {rgba: new Uint8Array(side * side * 4), width: side, height: side});
      const rids = await Promise.all([image(512), image(1), image(512), image(1), image(2)]);
      await Promise.all(rids.map((rid) => __HULL__.core.invoke('plugin:resources|close', {rid})));
      return rids;
    })()""", await_promise=True, timeout=60)
    assert rids == sorted(rids) and len(set(rids)) == 5


TOO_LARGE = "Error: the command message is too large: "


@pytest.mark.parametrize("args, error", [
    ("{name: 'x'.repeat(16 * 1024 * 1024 + 1)}",
     TOO_LARGE + "its text is more than the 16777216 bytes one message may hold"),
    ("new Uint8Array(64 * 1024 * 1024 + 1)",
     TOO_LARGE + "its bytes are more than the 67108864 bytes one message may hold"),
    ("{name: 'x', list: [new Uint8Array(64 * 1024 * 1024), new Uint8Array(1)]}",
     TOO_LARGE + "its bytes are more than the 67108864 bytes one message may hold"),
    ("{name: 'x', list: Array.from({length: 65537}, () => new Uint8Array(0))}",
     TOO_LARGE + "it holds more than the 65536 typed arrays one message may hold"),
    ("{name: 'x', forged: {__hull_bytes__: 0}}",
     "Error: the arguments may not use the member name __hull_bytes__, which stands for bytes"),
], ids=["text", "bytes", "bytes in arguments", "typed arrays", "a forged byte item"])
def test_a_message_larger_than_one_may_be_is_refused_with_a_clear_error(app, page, args, error):
    assert outcome(page, f"__HULL__.core.invoke('greet', {args}).catch(e => Promise.reject(String(e)))",
                   timeout=60) == ("rejected", error)
    assert invoke(page, "greet", "{name: 'x'}") == ("fulfilled", GREETING)


REFUSED_DOWNLOAD = "hull: refused a download: no command writes files"
REFUSED_RESPONSE = "hull: refused a response the web view cannot show or that asks to be saved"

# Each tries to make the engine save a file, with the line the shell writes when it refuses: a link
# with a `download` attribute to a blob or a data address, clicked by script, and navigations to
# what the engine cannot show (which it would otherwise save). None may commit, so the page stays.
DOWNLOADS = {
    "a blob link with download": (REFUSED_DOWNLOAD, """
        const a = document.createElement('a');
        a.href = URL.createObjectURL(new Blob(['dropped'], {type: 'text/plain'}));
        a.download = 'dropped.txt';
        document.body.append(a); a.click(); a.remove();"""),
    "a data link with download": (REFUSED_DOWNLOAD, """
        const a = document.createElement('a');
        a.href = 'data:application/octet-stream,dropped';
        a.download = 'data.bin';
        document.body.append(a); a.click(); a.remove();"""),
    "a blob link without download, of a type the engine cannot show": (REFUSED_RESPONSE, """
        const a = document.createElement('a');
        a.href = URL.createObjectURL(new Blob(['dropped'], {type: 'application/octet-stream'}));
        document.body.append(a); a.click(); a.remove();"""),
    "a navigation to the page's font": (REFUSED_RESPONSE, "location.href = 'hull://localhost/Rubik-Light.woff2';"),
}


@pytest.mark.parametrize("refusal, attempt", DOWNLOADS.values(), ids=DOWNLOADS.keys())
def test_no_download_writes_a_file_and_the_page_stays_with_what_it_made(app, page, home, home_before, refusal,
                                                                         attempt):
    made = invoke(page, "plugin:image|new", "{rgba: new Uint8Array([1, 2, 3, 4]), width: 1, height: 1}")
    assert made[0] == "fulfilled", made
    lines_before = len(app.stderr_text().splitlines())
    page.evaluate(f"(() => {{ {attempt} }})()")
    wait_until(lambda: refusal in app.stderr_text().splitlines()[lines_before:], 20, f"the line {refusal!r}")
    assert page.evaluate("document.body.classList.contains('is-shell')")
    assert invoke(page, "plugin:image|size", f"{{rid: {made[1]}}}") == ("fulfilled", {"width": 1, "height": 1})
    assert invoke(page, "plugin:resources|close", f"{{rid: {made[1]}}}") == ("fulfilled", None)
    assert home_files(home) == home_before
    assert app.is_running()


def test_after_every_attack_vorn_is_up_draws_on_a_real_click_and_wrote_nothing(app, page, home, home_before):
    page.evaluate("""(() => {
        window.__draws = 0;
        new MutationObserver(() => { window.__draws += 1; })
            .observe(display, {childList: true, characterData: true, subtree: true});
    })()""")
    app.pointer().click(*STAGE)
    page.wait_for("window.__draws > 0", timeout=10)
    assert app.is_running() and app.map_state() == "IsViewable"
    # Downloads the engine might have started are given every chance to have written by now.
    assert home_files(home) == home_before


@contextlib.contextmanager
def silent_server() -> Iterator[tuple[int, threading.Event]]:
    """A local HTTP address that takes connections and never answers, so a load of it stays under
    way until it is stopped; gives its port and an event set once a connection came in."""
    listener = socket.create_server(("127.0.0.1", 0))
    connected = threading.Event()
    held = []

    def accept():
        while True:
            try:
                connection, _ = listener.accept()
            except OSError:
                return
            held.append(connection)
            connected.set()

    threading.Thread(target=accept, daemon=True).start()
    try:
        yield listener.getsockname()[1], connected
    finally:
        listener.close()
        for connection in held:
            connection.close()


TITLE = "__HULL__.core.invoke('plugin:window|title', {label: 'main'})"
REFUSED = ("rejected", "Command plugin:window|title not allowed by ACL")

CLICK_LINK = """(() => {
    const a = document.createElement('a');
    a.href = %s;
    document.body.append(a); a.click(); a.remove();
})()"""


def test_calls_are_judged_by_the_document_that_sent_them_not_by_a_load_under_way(vorn):
    app = vorn()
    page = open_shell_page(app)
    made = invoke(page, "plugin:image|new", "{rgba: new Uint8Array([1, 2, 3, 4]), width: 1, height: 1}")
    assert made[0] == "fulfilled", made

    # While the page's own link leads elsewhere, the web view already names the address being loaded;
    # the shell's page is still the one that calls, keeps its grants and what it made.
    with silent_server() as (port, connected):
        page.evaluate(CLICK_LINK % json.dumps(f"http://127.0.0.1:{port}/"))
        assert connected.wait(20), "the link's load never reached the address"
        assert outcome(page, TITLE) == ("fulfilled", "Vorn")
        assert invoke(page, "plugin:image|size", f"{{rid: {made[1]}}}") == ("fulfilled", {"width": 1, "height": 1})
        page.evaluate("window.stop()")

    # The blank document a link leads to gets the shell's scripts like any document of the window,
    # but none of its grants; nor while a load of the shell's own address is under way (the font,
    # which never commits).
    page.evaluate(CLICK_LINK % json.dumps("about:blank"))
    page.wait_for("location.href === 'about:blank' && typeof window.__HULL__ === 'object'", timeout=20)
    assert outcome(page, TITLE) == REFUSED
    during = page.evaluate(f"""(async () => {{
        location.href = 'hull://localhost/Rubik-Light.woff2';
        const answers = [];
        for (let i = 0; i < 20; i += 1) {{
          answers.push(await {TITLE}.then((v) => 'fulfilled', (e) => String(e)));
        }}
        return answers;
    }})()""", await_promise=True, timeout=20)
    assert set(during) == {REFUSED[1]}
    assert page.evaluate("location.href") == "about:blank"
    assert app.is_running()


# Page script that tries to post past the shell's transport what, posted to an unguarded shell, costs
# its UI process many times its size and holds its main thread for seconds: a 128 MiB string, and an
# array of 2**24 empty places (a few bytes to post, millions of nulls once written out as JSON). It
# posts them straight to a message handler of the page's own world, where the shell registers none,
# and over the events the transport and the courier link with, where nobody takes a page's offer.
POSTS_PAST_THE_TRANSPORT = """setTimeout(() => {
  const huge = 'x'.repeat(128 * 1024 * 1024);
  const holes = new Array(2 ** 24);
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.hull;
  if (handler) {
    handler.postMessage(huge).catch(() => {});
    handler.postMessage(holes).catch(() => {});
  }
  const offered = document.createElement('span');
  const linked = !window.dispatchEvent(new MouseEvent('hull-world-link', {cancelable: true, relatedTarget: offered}));
  const carried = [huge, [0, [huge]], [0, holes]].map((detail) =>
    !offered.dispatchEvent(new CustomEvent('hull-world-call', {cancelable: true, detail})));
  window.__pastTheTransport = {handler: typeof handler, linked, carried};
}, 0)"""


def test_what_page_script_posts_past_the_transport_costs_the_shell_nothing(vorn):
    app = vorn()
    page = NumberPage.open(app)
    # The UI process's peak resident memory, from here on.
    Path(f"/proc/{app.pid}/clear_refs").write_text("5")
    before = status_kib(app.pid, "VmRSS")
    page.inspector.evaluate(POSTS_PAST_THE_TRANSPORT)
    found = page.wait("window.__pastTheTransport", timeout=60)

    # A real click still draws a number at once: nothing holds the UI process's main thread, which
    # hands the click to the page. (An unguarded shell held it for 20 s and more.)
    started = time.monotonic()
    try:
        delta = page.act(lambda: page.pointer().click(*NUMBER_STAGE))
    except WaitTimeout:
        delta = None
    took = time.monotonic() - started
    # The shell answers a page's calls in order, so once this one is answered, anything posted
    # before it has arrived.
    assert invoke(page.inspector, "greet", "{name: 'x'}", timeout=120) == ("fulfilled", GREETING)
    grew_mib = (status_kib(app.pid, "VmHWM") - before) / 1024
    assert took < 5 and grew_mib < 64, f"the click took {took:.1f} s, the UI process's peak grew {grew_mib:.0f} MiB"
    assert len(delta["draws"]) == 1, delta
    # There is no handler of the shell's in the page's world, and no courier takes what the page sends.
    assert found == {"handler": "undefined", "linked": False, "carried": [False, False, False]}
    assert app.is_running()
