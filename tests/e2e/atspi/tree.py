#!/usr/bin/python3
"""Reads the program's accessibility tree over AT-SPI, as a screen reader does.

Started with the program's process id; answers one JSON line on stdout for each
JSON line on stdin:
  {"op": "tree"}  the web view's document as nested nodes
                  {role, name, states, text?, children}
  {"op": "click", "path": [i, j, ...]}  does the first action of the node at
                  that path (child indices from the document)
  {"op": "focus", "path": [...]}  gives that node the focus
Run with Debian's /usr/bin/python3, for which python3-pyatspi is installed.
"""
import json
import sys

import pyatspi

# The states a journey asks about, by their AT-SPI names.
STATES = {
    pyatspi.STATE_FOCUSABLE: "focusable",
    pyatspi.STATE_FOCUSED: "focused",
    pyatspi.STATE_SELECTED: "selected",
    pyatspi.STATE_SELECTABLE: "selectable",
    pyatspi.STATE_REQUIRED: "required",
    pyatspi.STATE_SHOWING: "showing",
    pyatspi.STATE_VISIBLE: "visible",
    pyatspi.STATE_CHECKED: "checked",
    pyatspi.STATE_EXPANDED: "expanded",
}

# Roles whose text is never read out here: what they hold may be secret.
SECRET_ROLES = {"password text"}
TEXT_LIMIT = 200


def application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    # Without a main loop the client's cache never hears of changes: each
    # request reads the tree afresh.
    desktop.clear_cache()
    for app in desktop:
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:  # an application that left the bus meanwhile
            continue
    return None


def find_document(node):
    if node.getRoleName() == "document web":
        return node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is None:
            continue
        found = find_document(child)
        if found is not None:
            return found
    return None


def own_text(node, role):
    if role in SECRET_ROLES:
        return None
    try:
        text = node.queryText()
    except NotImplementedError:
        return None
    content = text.getText(0, min(text.characterCount, TEXT_LIMIT))
    # Each child object stands in the parent's text as U+FFFC.
    content = content.replace("\ufffc", " ").strip()
    return content or None


def describe(node):
    role = node.getRoleName()
    states = node.getState()
    entry = {
        "role": role,
        "name": node.name or "",
        "states": [name for state, name in STATES.items() if states.contains(state)],
        "children": [],
    }
    text = own_text(node, role)
    if text is not None:
        entry["text"] = text
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            entry["children"].append(describe(child))
    return entry


def node_at(document, path):
    node = document
    for index in path:
        node = node.getChildAtIndex(index)
    return node


def answer(pid, request):
    app = application(pid)
    if app is None:
        return {"error": "the program is not on the accessibility bus"}
    document = find_document(app)
    if document is None:
        return {"error": "the program shows no web document"}
    if request["op"] == "tree":
        return {"tree": describe(document)}
    if request["op"] == "click":
        node = node_at(document, request["path"])
        return {"done": node.queryAction().doAction(0)}
    if request["op"] == "focus":
        node = node_at(document, request["path"])
        return {"done": node.queryComponent().grabFocus()}
    return {"error": "unknown request " + request["op"]}


def main():
    pid = int(sys.argv[1])
    for line in sys.stdin:
        try:
            reply = answer(pid, json.loads(line))
        except Exception as error:  # the tree changes under a walk: the journey asks again
            reply = {"error": f"{type(error).__name__}: {error}"}
        sys.stdout.write(json.dumps(reply, ensure_ascii=False) + "\n")
        sys.stdout.flush()


if __name__ == "__main__":
    main()
