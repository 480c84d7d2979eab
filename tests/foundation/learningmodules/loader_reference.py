"""Reads learning-module files as their format describes, with xml.etree, and compares what it finds with the summary
that the loader's test wrote. A file may hold several top-level elements; one that holds none, or is not well-formed,
must also be refused by xmllint. Usage: loader_reference.py FOLDER; exits with 1 on any difference."""
import json
import re
import subprocess
import sys
import xml.etree.ElementTree as ET
from pathlib import Path

KINDS = {"MenuExercise": 0, "MultipleChoiceExercise": 1, "ControllerExercise": 2, "PromptExercise": 3,
         "MeshSelectionExercise": 4, "ToolSelectionExercise": 5}
BUTTONS = ["Menu", "AdditionalButton", "Grip", "Touchpad", "Trigger"]
NAMES = {"Menu": "Menu", "AdditionalButton": "", "Grip": "Grip", "Touchpad": "Touchpad", "Trigger": "Trigger"}
CHILD_TAGS = {"MenuExercise": "event", "MultipleChoiceExercise": "option", "ControllerExercise": "button",
              "ToolSelectionExercise": "tool"}


def as_int(text):
    """An attribute as XML integers read: blanks, a sign, decimal or 0x hexadecimal, up to the first stray character,
    clamped to 32 bits."""
    match = re.match(r"\s*([+-]?)(0[xX][0-9a-fA-F]*|[0-9]*)", text)
    sign, digits = match.groups()
    if digits[:2].lower() == "0x":
        value = int(digits[2:], 16) if len(digits) > 2 else 0
    else:
        value = int(digits) if digits else 0
    value = -value if sign == "-" else value
    return max(-2**31, min(2**31 - 1, value))


def read_exercise(element, errors):
    kind = element.tag
    prompt = element.get("prompt", "")
    points = as_int(element.get("points")) if "points" in element.attrib else 1
    summary = {"type": KINDS[kind], "points": points, "explanation": element.get("explanation", "")}
    tag = CHILD_TAGS.get(kind)
    options, names, first = [], [], ""
    for child in element if tag else []:
        if child.tag != tag:
            errors.append(f"  {child.tag} is not a recognized {kind} tag\n")
            continue
        value = child.get("value", "")
        if kind == "MultipleChoiceExercise":
            options.append(value)
        elif kind == "ControllerExercise":
            if value in BUTTONS:
                names.append(NAMES[value])
            else:
                errors.append(f"  {value} is not a recognized button\n")
        elif kind == "ToolSelectionExercise":
            if not value:
                errors.append("The tool name entered is empty\n")
            first = first or value
    if kind == "MultipleChoiceExercise":
        summary["options"] = options
        summary["answer"] = element.get("answer", "")
    if kind == "ControllerExercise":
        prompt = "Press " + " + ".join(names)
    if kind == "ToolSelectionExercise" and not first:
        errors.append("No valid tool found\n")
        return None
    summary["prompt"] = prompt
    return summary


def read(path, errors):
    """The modules of a file, or None when the file is not well-formed XML: a sequence of elements."""
    try:
        # A document may hold several top-level elements.
        root = ET.fromstring("<root>" + re.sub(r"^<\?xml[^>]*\?>", "", path.read_text()) + "</root>")
    except ET.ParseError:
        return None
    if len(root) == 0:
        return None
    modules = []
    for element in root:
        if element.tag != "LearningModule":
            errors.append(f"  {element.tag} is an invalid tag\n")
            continue
        exercises = []
        for child in element:
            if child.tag not in KINDS:
                errors.append(f"  {child.tag} is not a recognized exercise type\n")
                continue
            exercise = read_exercise(child, errors)
            if exercise:
                exercises.append(exercise)
        modules.append({"name": element.get("name", ""), "exercises": exercises})
    return modules


def main(folder):
    ours = json.loads((folder / "ours.json").read_text())
    errors, failures = [], []
    for entry in ours:
        path = folder / entry["file"]
        modules = read(path, errors)
        if modules is None:
            rejected = subprocess.run(["xmllint", "--noout", str(path)], capture_output=True).returncode != 0
            if not (rejected and entry["modules"] == [] and entry["error"].startswith("  ")
                    and len(entry["error"]) > 2):
                failures.append(f"{entry['file']}: a malformed file gave {entry}")
            errors = [entry["error"]]
            continue
        expected = {"modules": modules, "error": "".join(errors)}
        if {"modules": entry["modules"], "error": entry["error"]} != expected:
            failures.append(f"{entry['file']}:\n ours {entry}\n reference {expected}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(Path(sys.argv[1])))
