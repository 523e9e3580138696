#!/usr/bin/env python3
"""Checks SARIF logs (files named as arguments, or standard input) against
the SARIF 2.1.0 JSON schema shipped beside this script. Exit 0 all valid,
1 one is invalid (the file and the reason on standard error), 3 when no
JSON-schema validator is installed."""
import json
import os
import sys

try:
    import jsonschema
except ImportError:
    sys.stderr.write("validate_sarif: python3-jsonschema is not installed\n")
    sys.exit(3)

here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, "sarif-2.1.0-rtm.5.json"), encoding="utf-8") as f:
    schema = json.load(f)
validator = jsonschema.Draft4Validator(schema)
status = 0
for name in sys.argv[1:] or ["-"]:
    text = sys.stdin.read() if name == "-" else open(name, encoding="utf-8").read()
    try:
        validator.validate(json.loads(text))
    except (ValueError, jsonschema.ValidationError) as e:
        sys.stderr.write("validate_sarif: %s: %s\n" % (name, e))
        status = 1
sys.exit(status)
