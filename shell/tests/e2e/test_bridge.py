"""The command bridge as page script meets it in the real program.

Calls go through the script interface of the program's own page (`__HULL__.core.invoke`), so they
cross the same transport, invocation key, call gate and permission table as the page's own calls.
One launch serves the whole module: none of these calls changes anything the next one depends on,
and the test that forges messages checks that the window is still there afterwards.
"""

from __future__ import annotations

import json
import re

import pytest

from fixtures.module_app import invoke, module_app, open_shell_page, outcome
from harness import Profile, wait_until

GREETING = "Hello, {}! You've been greeted from C++!"


def wrong_type(value: str) -> str:
    return ("invalid args `name` for command `greet`: invalid type: "
            f"{value}, expected a borrowed string")


MISSING = "invalid args `name` for command `greet`: command greet missing required key name"
BYTES = ("invalid args `name` for command `greet`: command greet expected a value for key name "
         "but the IPC call used a bytes payload")
ODD_NAME = ' <b>"Zoë"</b> \\ 😀\n\t '  # kept as it is: no trimming, escaping or checking


@pytest.fixture(scope="module")
def app(request, display, vorn_binary):
    with module_app(request, display, vorn_binary, Profile()) as launched:
        yield launched


@pytest.fixture(scope="module")
def page(app):
    return open_shell_page(app)


@pytest.mark.parametrize("command, args, expected", [
    ("greet", "{name: 'World'}", ("fulfilled", GREETING.format("World"))),
    ("greet", "{name: ''}", ("fulfilled", "Hello, ! You've been greeted from C++!")),
    ("greet", "{name: 'World', Name: 5, extra: [null]}", ("fulfilled", GREETING.format("World"))),
    ("greet", f"{{name: {json.dumps(ODD_NAME)}}}", ("fulfilled", GREETING.format(ODD_NAME))),
    ("greet", "{name: null}", ("rejected", wrong_type("null"))),
    ("greet", "{name: true}", ("rejected", wrong_type("boolean `true`"))),
    ("greet", "{name: false}", ("rejected", wrong_type("boolean `false`"))),
    ("greet", "{name: 5}", ("rejected", wrong_type("integer `5`"))),
    ("greet", "{name: -3}", ("rejected", wrong_type("integer `-3`"))),
    ("greet", "{name: 1.5}", ("rejected", wrong_type("floating point `1.5`"))),
    ("greet", "{name: 1e300}", ("rejected", wrong_type("floating point `1e300`"))),
    ("greet", "{name: []}", ("rejected", wrong_type("sequence"))),
    ("greet", "{name: {}}", ("rejected", wrong_type("map"))),
    ("greet", "{}", ("rejected", MISSING)),
    ("greet", "{Name: 'World'}", ("rejected", MISSING)),
    ("greet", "'World'", ("rejected", MISSING)),
    ("greet", "new Uint8Array([87, 111, 114, 108, 100])", ("rejected", BYTES)),
    ("Greet", "{name: 'World'}", ("rejected", "Command Greet not found")),
    ("greet ", "{name: 'World'}", ("rejected", "Command greet  not found")),
], ids=["World", "empty name", "extra members", "name kept as sent", "null", "true", "false",
        "integer", "negative integer", "fraction", "huge float", "array", "object",
        "no members", "capital N", "not an object", "byte payload", "capital G",
        "trailing space"])
def test_greet_answers_each_call_with_its_exact_text(page, command, args, expected):
    assert invoke(page, command, args) == expected


def test_calls_sent_together_are_answered_each_on_its_own(page):
    # All four are in flight at once; a mixed-up answer would give one call another's text.
    settled = page.evaluate("""
        Promise.allSettled([
            __HULL__.core.invoke('greet', {name: 'Ada'}),
            __HULL__.core.invoke('greet', {name: 5}),
            __HULL__.core.invoke('greet', {name: 'Grace'}),
            __HULL__.core.invoke('greet', {name: 'Ada'}),
        ]).then(all => all.map(one => [one.status, one.value ?? one.reason]))""",
                            await_promise=True, timeout=20)
    assert settled == [["fulfilled", GREETING.format("Ada")],
                       ["rejected", wrong_type("integer `5`")],
                       ["fulfilled", GREETING.format("Grace")],
                       ["fulfilled", GREETING.format("Ada")]]


@pytest.mark.parametrize("command, args", [
    ("plugin:window|set_title", "{label: 'main', value: 'Forged'}"),
    ("plugin:window|maximize", "{label: 'main'}"),
    ("plugin:opener|open_path", "{path: '/tmp'}"),
])
def test_commands_outside_the_grant_are_refused_and_do_nothing(app, page, command, args):
    assert invoke(page, command, args) == ("rejected", f"Command {command} not allowed by ACL")
    # The refusal is answered before anything could run, so the window is read at once: through
    # granted commands (what the shell holds) and from the X server (what the desktop shows).
    assert invoke(page, "plugin:window|title", "{label: 'main'}") == ("fulfilled", "Vorn")
    assert invoke(page, "plugin:window|is_maximized", "{label: 'main'}") == ("fulfilled", False)
    assert app.wm_name() == "Vorn"
    assert not {"MAXIMIZED_VERT", "MAXIMIZED_HORZ"} & app.net_wm_state()


@pytest.mark.parametrize("command, expected", [
    ("plugin:app|name", "vorn"),
    ("plugin:app|version", "1.2.0"),
    ("plugin:app|identifier", "org.vorn.vorn"),
])
def test_the_app_section_reports_the_program(page, command, expected):
    assert invoke(page, command) == ("fulfilled", expected)


FORGED_KEY = "f00d" * 16  # the length and alphabet of a real key, so it could pass for one
KEY_LIKE = re.compile(r"[0-9A-Fa-f]{64}")

# Each builds the posted value from `ids`, the identifiers of two callbacks the page registered.
# The command is the one that would close the window, so a post that got through would show.
POSTS = {
    "made-up key": "JSON.stringify({cmd: 'plugin:window|close', callback: ids[0], error: ids[1], "
                   f"key: '{FORGED_KEY}', payload: {{label: 'main'}}}})",
    "no key": "JSON.stringify({cmd: 'plugin:window|close', callback: ids[0], error: ids[1], "
              "payload: {label: 'main'}})",
    "not JSON": "'{\"cmd\": \"plugin:window|close\", \"callback\": ' + ids[0] + ', \"key\": "
                f"\"{FORGED_KEY}\", '",
    "not text": "({cmd: 'plugin:window|close', callback: ids[0], error: ids[1], "
                f"key: '{FORGED_KEY}', payload: {{label: 'main'}}}})",
    "a made-up parked byte item": "[JSON.stringify({cmd: 'plugin:window|close', callback: ids[0], error: ids[1], "
                                  f"key: '{FORGED_KEY}', bytes: 0}}), ['{FORGED_KEY}']]",
    "a text too long for one message": "['{\"key\":\"' + 'x'.repeat(16 * 1024 * 1024 + 1) + '\"}']",
    "too many byte items": "[JSON.stringify({cmd: 'plugin:window|close', callback: ids[0], error: ids[1], "
                           f"key: '{FORGED_KEY}', payload: {{label: 'main'}}}}), ...new Array(65537).fill('')]",
}


@pytest.mark.parametrize("post", POSTS.values(), ids=POSTS.keys())
def test_a_message_without_this_runs_key_is_dropped_with_one_diagnostic(app, page, post):
    # Each case in a document of its own: the shell describes only a document's first few drops.
    page.reload()
    page.wait_for("typeof window.__HULL__ === 'object'")
    lines_before = app.stderr_text().splitlines()
    # Posted straight to the message handler from the shell's own script world, where only the
    # courier runs: as a web process that page script had taken over could post. The callbacks named
    # in the message are registered in the page the way invoke registers its own, so an answer of
    # any kind that reached the page would reach one of them.
    ids = page.evaluate("""(() => {
        const internals = window.__HULL_INTERNALS__;
        window.__forgedAnswers = [];
        return [internals.transformCallback(v => __forgedAnswers.push(['ok', v]), true),
                internals.transformCallback(v => __forgedAnswers.push(['error', v]), true)];
    })()""")
    reply = page.evaluate(f"""(() => {{
        const ids = {json.dumps(ids)};
        return window.webkit.messageHandlers.hull.postMessage({post})
            .then(reply => ({{settled: 'fulfilled', type: typeof reply}}),
                  failure => ({{settled: 'rejected', type: String(failure)}}));
    }})()""", await_promise=True, timeout=20, world="hull")
    # The web view settles a post that the native side never answered with undefined, where an
    # answered post gets the answer's text.
    assert reply == {"settled": "fulfilled", "type": "undefined"}

    # The shell answers a page's calls in order, so once a later genuine call is answered, the
    # forged one has had every chance to run.
    assert invoke(page, "greet", "{name: 'after'}") == ("fulfilled", GREETING.format("after"))
    assert page.evaluate("__forgedAnswers") == []
    assert app.is_running() and app.map_state() == "IsViewable"

    new_lines = wait_until(lambda: app.stderr_text().splitlines()[len(lines_before):], 10,
                           "the diagnostic of the dropped message on standard error")
    assert len(new_lines) == 1, new_lines
    line = new_lines[0]
    assert "dropped" in line
    assert FORGED_KEY not in line
    # The real key cannot be read by page script, so it is looked for by its shape: 64 hex digits.
    assert KEY_LIKE.search(line) is None, line
