"""What botocore makes of the cloud's requests and answers, for the tests' stand-ins of the cloud.

Each request is read as botocore's service models describe it: its signature is recomputed with botocore's own
signer, the call it stands for (operation and parameters) is read from it, and botocore's serialisation of that call
must be the request itself. Answers are read with botocore's parsers.
"""
import hashlib
import json
import re
import urllib.parse

import botocore.parsers
import botocore.serialize
import botocore.session
import botocore.validate
from botocore.auth import S3SigV4Auth, SigV4Auth
from botocore.awsrequest import AWSRequest
from botocore.credentials import Credentials

AUTHORIZATION = re.compile(
    r"AWS4-HMAC-SHA256 Credential=([^/]+)/(\d{8})/([^/]+)/([^/]+)/aws4_request, "
    r"SignedHeaders=([^,]+), Signature=([0-9a-f]{64})$")

_session = botocore.session.get_session()
_models = {}


def model(service):
    if service not in _models:
        _models[service] = _session.get_service_model(service)
    return _models[service]


def key_id_of(headers):
    """The access key id that signed a request, or None."""
    match = AUTHORIZATION.match(headers.get("authorization", ""))
    return match.group(1) if match else None


def signature_problem(method, url, headers, body, secrets, body_sha256=None):
    """What is wrong with a request's signature, or None. `headers` has lower-case names; `secrets` maps each known
    key id to its secret and session token. A storage request's body may be given by its hash alone."""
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
    stated = headers.get("x-amz-content-sha256")
    if service == "s3" and stated != "UNSIGNED-PAYLOAD" and stated != (body_sha256 or hashlib.sha256(body).hexdigest()):
        return "x-amz-content-sha256 is not the body's hash"
    names = signed.split(";")
    for needed in ("host", "x-amz-date"):
        if needed not in names:
            return f"{needed} is not signed"

    request = AWSRequest(method=method, url=url, headers={name: headers[name] for name in names}, data=body or b"")
    request.context["timestamp"] = headers["x-amz-date"]
    signer = (S3SigV4Auth if service == "s3" else SigV4Auth)(Credentials(key_id, secret, token or None), service,
                                                              region)
    canonical = signer.canonical_request(request)
    if signer.signature(signer.string_to_sign(request, canonical), request) != signature:
        return f"signature differs; botocore's canonical request:\n{canonical}"
    return None


def serialisation_problem(method, url, headers, body, service, operation, params, path_prefix=""):
    """What differs between a request and botocore's serialisation of the call, or None. `path_prefix` is the
    endpoint's own path, which comes before the operation's."""
    service_model = model(service)
    protocol = service_model.metadata["protocol"]
    serializer = botocore.serialize.create_serializer(protocol)
    wanted = serializer.serialize_to_request(params, service_model.operation_model(operation))
    parts = urllib.parse.urlsplit(url)
    path = (parts.path[len(path_prefix):] or "/") if parts.path.startswith(path_prefix) else parts.path
    # An operation's path may hold a query of its own, such as "?uploads".
    wanted_path, _, wanted_extra = wanted["url_path"].partition("?")
    wanted_query = {name: str(value) for name, value in (wanted["query_string"] or {}).items()}
    wanted_query.update(urllib.parse.parse_qsl(wanted_extra, keep_blank_values=True))
    if method != wanted["method"]:
        return f"method {method}, botocore's {wanted['method']}"
    if path != wanted_path:
        return f"path {path}, botocore's {wanted_path}"
    if dict(urllib.parse.parse_qsl(parts.query, keep_blank_values=True)) != wanted_query:
        return f"query {parts.query}, botocore's {wanted_query}"
    for name, value in wanted["headers"].items():
        if headers.get(name.lower()) != value:
            return f"header {name} is {headers.get(name.lower())}, botocore's {value}"
    if protocol in ("query", "ec2") and dict(urllib.parse.parse_qsl(body.decode())) != wanted["body"]:
        return f"body {body}, botocore's {wanted['body']}"
    if protocol == "json" and json.loads(body) != json.loads(wanted["body"]):
        return f"body {body}, botocore's {wanted['body']}"
    return None


def _query_name(shape, name):
    """The name under which the EC2 protocol sends a member."""
    if "queryName" in shape.serialization:
        return shape.serialization["queryName"]
    if "name" in shape.serialization:
        located = shape.serialization["name"]
        return located[0].upper() + located[1:]
    return name


def _read_query(shape, prefix, fields):
    """The value that the EC2 protocol sent as `prefix` (and below it) for `shape`, or None."""
    if shape.type_name == "structure":
        value = {}
        for name, member in shape.members.items():
            key = _query_name(member, name)
            read = _read_query(member, f"{prefix}.{key}" if prefix else key, fields)
            if read is not None:
                value[name] = read
        return value or None
    if shape.type_name == "list":
        items = []
        while (item := _read_query(shape.member, f"{prefix}.{len(items) + 1}", fields)) is not None:
            items.append(item)
        return items or None
    if prefix not in fields:
        return None
    text = fields[prefix]
    if shape.type_name in ("integer", "long"):
        return int(text)
    if shape.type_name == "boolean":
        return text == "true"
    return text


def read_call(service, headers, body):
    """The operation and parameters that a request of the EC2 or a JSON service stands for, read from it as the
    service's model describes them: (operation, params, problem). The problem names what does not fit the model."""
    service_model = model(service)
    protocol = service_model.metadata["protocol"]
    if protocol == "ec2":
        fields = {name: values[-1] for name, values in urllib.parse.parse_qs(body.decode("utf-8", "replace"),
                                                                              keep_blank_values=True).items()}
        operation = fields.get("Action", "")
        if operation not in service_model.operation_names:
            return operation, None, f"no such operation {operation!r}"
        if fields.get("Version") != service_model.api_version:
            return operation, None, f"version {fields.get('Version')}, the model's {service_model.api_version}"
        shape = service_model.operation_model(operation).input_shape
        return operation, _read_query(shape, "", fields) or {}, None
    if protocol == "json":
        target = headers.get("x-amz-target", "")
        prefix = service_model.metadata["targetPrefix"] + "."
        operation = target[len(prefix):] if target.startswith(prefix) else ""
        if operation not in service_model.operation_names:
            return operation, None, f"no such target {target!r}"
        try:
            params = json.loads(body or b"{}")
        except ValueError:
            return operation, None, "the body is not JSON"
        report = botocore.validate.ParamValidator().validate(params,
                                                             service_model.operation_model(operation).input_shape)
        if report.has_errors():
            return operation, params, report.generate_report()
        return operation, params, None
    return "", None, f"no reader for the {protocol} protocol"


def read_storage_call(method, words, query, headers):
    """The storage operation and parameters that a path-style request of a bucket ("words": the bucket and the key's
    segments, decoded) stands for."""
    params = {"Bucket": words[0]} if words else {}
    key = "/".join(words[1:])
    if key:
        params["Key"] = key
    if headers.get("content-type"):
        params["ContentType"] = headers["content-type"]
    if headers.get("range"):
        params["Range"] = headers["range"]
    upload = query.get("uploadId", [None])[0]
    if upload:
        params["UploadId"] = upload
    if method == "GET" and not key:
        operation = "ListObjects"
        if "prefix" in query:
            params["Prefix"] = query["prefix"][0]
    elif method == "POST":
        operation = "CompleteMultipartUpload" if upload else "CreateMultipartUpload"
    elif method == "PUT" and upload:
        operation = "UploadPart"
        params["PartNumber"] = int(query.get("partNumber", ["0"])[0])
    else:
        operation = {"PUT": "PutObject", "DELETE": "AbortMultipartUpload" if upload else "DeleteObject",
                     "HEAD": "HeadObject", "GET": "GetObject"}.get(method, "")
    return operation, params


def read_answer(service, operation, status, headers, body):
    """What botocore's parser reads in an answer: {"parsed": ...} or {"unreadable": why}."""
    service_model = model(service)
    parser = botocore.parsers.create_parser(service_model.metadata["protocol"])
    try:
        parsed = parser.parse({"status_code": status, "headers": headers, "body": body},
                              service_model.operation_model(operation).output_shape)
    except Exception as error:  # botocore's parsers raise more than their own error for bad input.
        return {"unreadable": f"{type(error).__name__}: {error}"}
    parsed.pop("ResponseMetadata", None)
    return {"parsed": json.loads(json.dumps(parsed, default=str))}
