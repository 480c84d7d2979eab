"""Checks the signatures of recorded requests with botocore's own signer.

Reads a JSON file: {"secrets": {key id: [secret, session token]}, "requests": [{"method", "url", "headers", "body"
(base64)}]}. Prints each mismatch and exits non-zero if there is one.
"""
import base64
import hashlib
import json
import re
import sys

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


def main():
    with open(sys.argv[1], encoding="utf-8") as file:
        recorded = json.load(file)
    failures = 0
    for request in recorded["requests"]:
        problem = check(request, recorded["secrets"])
        if problem:
            failures += 1
            print(f"{request['method']} {request['url']}: {problem}")
    print(f"{len(recorded['requests'])} requests, {failures} failed")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
