"""Checks recorded requests with botocore: each signature with its own signer, and chosen requests against its
serialisation of the operation they stand for.

Reads a JSON file: {"secrets": {key id: [secret, session token]}, "requests": [{"method", "url", "headers", "body"
(base64)}], "expected": [{"index", "service", "operation", "params"}]}. Prints each mismatch and exits non-zero if
there is one.
"""
import base64
import hashlib
import json
import re
import sys
import urllib.parse

import botocore.serialize
import botocore.session
from botocore.auth import S3SigV4Auth, SigV4Auth
from botocore.awsrequest import AWSRequest
from botocore.credentials import Credentials

AUTHORIZATION = re.compile(
    r"AWS4-HMAC-SHA256 Credential=([^/]+)/(\d{8})/([^/]+)/([^/]+)/aws4_request, "
    r"SignedHeaders=([^,]+), Signature=([0-9a-f]{64})$")


def check(recorded, secrets):
    headers = recorded["headers"]
    match = AUTHORIZATION.match(headers.get("authorization", ""))
    if not match:
        return "no usable authorization header"
    key_id, date, region, service, signed, signature = match.groups()
    if key_id not in secrets:
        return f"unknown key id {key_id}"
    secret, token = secrets[key_id]
    if headers.get("x-amz-security-token", "") != token:
        return "the session token is not the account's"
    if not headers.get("x-amz-date", "").startswith(date):
        return "the date of the scope is not the request's"
    body = base64.b64decode(recorded["body"])
    if service == "s3" and headers.get("x-amz-content-sha256") != hashlib.sha256(body).hexdigest():
        return "x-amz-content-sha256 is not the body's hash"
    names = signed.split(";")
    for needed in ("host", "x-amz-date"):
        if needed not in names:
            return f"{needed} is not signed"

    request = AWSRequest(method=recorded["method"], url=recorded["url"],
                         headers={name: headers[name] for name in names}, data=body)
    request.context["timestamp"] = headers["x-amz-date"]
    signer = (S3SigV4Auth if service == "s3" else SigV4Auth)(Credentials(key_id, secret, token or None), service,
                                                              region)
    canonical = signer.canonical_request(request)
    expected = signer.signature(signer.string_to_sign(request, canonical), request)
    if expected != signature:
        return f"signature differs; botocore's canonical request:\n{canonical}"
    return None


def compare(recorded, expected):
    """What differs between a request and botocore's serialisation of the operation, or None."""
    model = botocore.session.get_session().get_service_model(expected["service"])
    serializer = botocore.serialize.create_serializer(model.metadata["protocol"])
    wanted = serializer.serialize_to_request(expected["params"], model.operation_model(expected["operation"]))
    url = urllib.parse.urlsplit(recorded["url"])
    body = base64.b64decode(recorded["body"])
    if recorded["method"] != wanted["method"]:
        return f"method {recorded['method']}, botocore's {wanted['method']}"
    if url.path != wanted["url_path"]:
        return f"path {url.path}, botocore's {wanted['url_path']}"
    if dict(urllib.parse.parse_qsl(url.query, keep_blank_values=True)) != (wanted["query_string"] or {}):
        return f"query {url.query}, botocore's {wanted['query_string']}"
    for name, value in wanted["headers"].items():
        if recorded["headers"].get(name.lower()) != value:
            return f"header {name} is {recorded['headers'].get(name.lower())}, botocore's {value}"
    protocol = model.metadata["protocol"]
    if protocol in ("query", "ec2") and dict(urllib.parse.parse_qsl(body.decode())) != wanted["body"]:
        return f"body {body}, botocore's {wanted['body']}"
    if protocol == "json" and json.loads(body) != json.loads(wanted["body"]):
        return f"body {body}, botocore's {wanted['body']}"
    return None


def main():
    with open(sys.argv[1], encoding="utf-8") as file:
        recorded = json.load(file)
    failures = 0
    for request in recorded["requests"]:
        problem = check(request, recorded["secrets"])
        if problem:
            failures += 1
            print(f"{request['method']} {request['url']}: {problem}")
    for expected in recorded.get("expected", []):
        request = recorded["requests"][expected["index"]]
        problem = compare(request, expected)
        if problem:
            failures += 1
            print(f"{expected['operation']}: {problem}")
    print(f"{len(recorded['requests'])} requests, {failures} failed")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
