"""A stand-in for the program's back-end, for tests.

    backend.py FOLDER

Serves the back-end's operations, the upload relay, the storage its addresses point into, the data-sharing
catalogues, the remote-rendering concierge and the cloud's machines and commands, on two free ports of 127.0.0.1:
one over HTTPS, with a certificate of a test authority made here, and one over plain HTTP. Every path begins with the
service's word ("account", "usage", "rooms", "relay", "storage", "catalogue", "data", "concierge", "ec2", "ssm"), so a
test points each base-address setting at its own word.

The cloud's services check each request as the cloud would, with botocore (cloudcheck.py): its signature, made with
credentials that the account service handed out, and that it is botocore's serialisation of the call it stands for.
A request that fails either is refused; the journal holds the call botocore read ("params"), each problem found
("signature_problem", "serialisation_problem") and what botocore's parser reads in the answer ("answer"). The
storage notes the same of each signed request ("call" names its operation), without refusing it.

In FOLDER it writes:
- "authority.pem", the authority's certificate, for the client to trust;
- "services.json", {"https": base, "http": base}, once both servers listen;
- "journal.jsonl", one line for each request, written before it is answered: what arrived, and what Python's own
  readers made of it ("findings"), so that a test compares the program's output with an independent reading, and
  the secrets that the request carried or its answer hands out ("secrets"), which the program must never reveal.

Answers are the usual ones unless "answers.json" in FOLDER names the operation: {"login": {"status": 200, "body":
"...", "type": "text/html"}}, {"data": {"body": "...", "chunked": true}} or {"storage": {"stall": true}}. A plan with
"times": N and a "serial" of its own answers only the first N requests after it was written. The file is read at each
request; write it whole and rename it into place.

The storage keeps what is put under FOLDER/storage, as a single PUT of the cloud's storage or through a relay's
address, and the data word serves the files of FOLDER/data.
"""

import base64
import datetime
import hashlib
import io
import ipaddress
import json
import os
import shutil
import signal
import ssl
import sys
import threading
import time
import urllib.parse
import xml.sax.saxutils
import zipfile
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from xml.sax.saxutils import escape

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.x509.oid import NameOID

ROOT = ""
# The members of an account's answer that hold its secrets, each also with the suffix of the second credentials.
SECRET_MEMBERS = {name + suffix for name in ("user_token", "aws_key_secret", "aws_session_token")
                  for suffix in ("", "_dydb_s3")}
journal_lock = threading.Lock()
plan_lock = threading.Lock()
plan_uses = {}

# A long stall ends by itself, so that a client that never gives up cannot keep the fake alive.
STALL_SECONDS = 120
CHUNK = 1 << 20

PROFILE = {
    "user_token": "fake-user-token",
    "user_token_expiration": "2999-01-01T00:00:00Z",
    "first_name": "Ada",
    "last_name": "Byron",
    "user_role": "admin",
    "user_email": "ada@example.org",
    "admin_id": "admin7",
}
for suffix in ("", "_dydb_s3"):
    PROFILE.update({
        "aws_key_id" + suffix: "AKIDFAKE" + suffix,
        "aws_key_secret" + suffix: "fake-aws-secret" + suffix,
        "aws_key_expiration" + suffix: "2999-01-01T00:00:00Z",
        "aws_session_token" + suffix: "fake-session-token" + suffix,
        "aws_role_id" + suffix: "arn:aws:iam::1:role/user:id 42" + suffix,
    })


def make_authority(folder):
    """A certificate authority and a certificate for 127.0.0.1 that it signs; returns the server's PEM files."""
    now = datetime.datetime.utcnow()
    ca_key = ec.generate_private_key(ec.SECP256R1())
    ca_name = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "Test authority")])
    ca = (x509.CertificateBuilder().subject_name(ca_name).issuer_name(ca_name).public_key(ca_key.public_key())
          .serial_number(x509.random_serial_number()).not_valid_before(now - datetime.timedelta(days=1))
          .not_valid_after(now + datetime.timedelta(days=2))
          .add_extension(x509.BasicConstraints(ca=True, path_length=0), critical=True)
          .add_extension(x509.KeyUsage(digital_signature=True, content_commitment=False, key_encipherment=False,
                                       data_encipherment=False, key_agreement=False, key_cert_sign=True,
                                       crl_sign=True, encipher_only=False, decipher_only=False), critical=True)
          .sign(ca_key, hashes.SHA256()))
    key = ec.generate_private_key(ec.SECP256R1())
    server = (x509.CertificateBuilder()
              .subject_name(x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "127.0.0.1")]))
              .issuer_name(ca_name).public_key(key.public_key()).serial_number(x509.random_serial_number())
              .not_valid_before(now - datetime.timedelta(days=1)).not_valid_after(now + datetime.timedelta(days=2))
              .add_extension(x509.SubjectAlternativeName([x509.IPAddress(ipaddress.ip_address("127.0.0.1"))]),
                             critical=False)
              .add_extension(x509.ExtendedKeyUsage([x509.oid.ExtendedKeyUsageOID.SERVER_AUTH]), critical=False)
              .sign(ca_key, hashes.SHA256()))
    with open(os.path.join(folder, "authority.pem"), "wb") as out:
        out.write(ca.public_bytes(serialization.Encoding.PEM))
    certificate = os.path.join(folder, "server-certificate.pem")
    private = os.path.join(folder, "server-key.pem")
    with open(certificate, "wb") as out:
        out.write(server.public_bytes(serialization.Encoding.PEM))
    with open(private, "wb") as out:
        out.write(key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                    serialization.NoEncryption()))
    os.chmod(private, 0o600)
    return certificate, private


# The cloud's secret and session token of each key id that the account service handed out.
issued_lock = threading.Lock()
issued = {}

# The cloud's machines: reservations of (instance id, its UserID tag), each instance's state, and the state codes.
RESERVATIONS = [[("i-0a1", "id 42"), ("i-0a2", "id 42")], [("i-0b1", "id 43")], [("i-0c1", "id 42")],
                [("i-0d1", "id 42")]]
machine_lock = threading.Lock()
machine_states = {"i-0a1": "running", "i-0a2": "stopped", "i-0b1": "running", "i-0c1": "pending", "i-0d1": "stopped"}
STATE_CODES = {"pending": 0, "running": 16, "shutting-down": 32, "terminated": 48, "stopping": 64, "stopped": 80}
# What starting and stopping makes of each state; a state not named stays.
STARTED = {"stopped": "pending", "stopping": "pending"}
STOPPED = {"running": "stopping", "pending": "stopping"}
# Reservations in one page of a listing; a longer one ends with a continuation token.
PAGE = 2
EC2_NAMESPACE = "http://ec2.amazonaws.com/doc/2016-11-15/"
EC2_TYPE = "text/xml;charset=UTF-8"
SSM_TYPE = "application/x-amz-json-1.1"


def checks():
    """The botocore checks of cloudcheck.py, loaded on first use: botocore takes a while to load, and most tests
    never reach the cloud."""
    import cloudcheck
    return cloudcheck


def remember_credentials(answer):
    """Keeps the cloud credentials of an account answer, so that the cloud's services know their secrets."""
    try:
        profile = json.loads(answer.get("body", ""))
    except (TypeError, ValueError):
        return
    if not isinstance(profile, dict):
        return
    with issued_lock:
        for suffix in ("", "_dydb_s3"):
            key_id = profile.get("aws_key_id" + suffix)
            if isinstance(key_id, str):
                issued[key_id] = (profile.get("aws_key_secret" + suffix), profile.get("aws_session_token" + suffix))


def read_answers():
    try:
        with open(os.path.join(ROOT, "answers.json"), encoding="utf-8") as answers:
            return json.load(answers)
    except (OSError, ValueError):
        return {}


def chosen_answer(operation, usual):
    """The planned answer of an operation, while its plan lasts, else the usual one."""
    planned = read_answers().get(operation)
    if planned is None:
        return usual
    if planned.get("times"):
        with plan_lock:
            key = (operation, planned.get("serial"))
            plan_uses[key] = plan_uses.get(key, 0) + 1
            if plan_uses[key] > planned["times"]:
                return usual
    return planned


def write_journal(record):
    with journal_lock, open(os.path.join(ROOT, "journal.jsonl"), "a", encoding="utf-8") as journal:
        journal.write(json.dumps(record) + "\n")
        journal.flush()


def is_compact(text):
    """No white space outside strings, and one final line feed."""
    if not text.endswith("\n") or text.endswith("\n\n"):
        return False
    inside = escaped = False
    for c in text[:-1]:
        if inside:
            escaped, inside = (False, True) if escaped else (c == "\\", c != '"')
        elif c == '"':
            inside = True
        elif c.isspace():
            return False
    return True


def read_zip(data):
    try:
        with zipfile.ZipFile(io.BytesIO(data)) as archive:
            return [{"name": info.filename, "stored": info.compress_type == zipfile.ZIP_STORED,
                     "sha256": hashlib.sha256(archive.read(info)).hexdigest()} for info in archive.infolist()]
    except zipfile.BadZipFile:
        return None


def list_bucket(folder, prefix):
    """A bucket's listing of the objects kept under `folder` whose keys begin with `prefix`, in key order."""
    keys = sorted(os.path.relpath(os.path.join(place, name), folder).replace(os.sep, "/")
                  for place, _, names in os.walk(folder) for name in names)
    contents = "".join(f"<Contents><Key>{xml.sax.saxutils.escape(key)}</Key>"
                       f"<Size>{os.path.getsize(os.path.join(folder, key))}</Size></Contents>"
                       for key in keys if key.startswith(prefix))
    return f"<ListBucketResult><Prefix>{xml.sax.saxutils.escape(prefix)}</Prefix><IsTruncated>false</IsTruncated>" \
           f"{contents}</ListBucketResult>"


def decode_credentials(word):
    """The login's path word as the back-end reads it: Base64 with "-" for "+" and "_" for "/"."""
    text = base64.b64decode(word.replace("-", "+").replace("_", "/"), validate=True).decode("utf-8")
    again = base64.b64encode(text.encode("utf-8")).decode("ascii").replace("+", "-").replace("/", "_")
    email, _, password = text.partition(":")
    return {"email": email, "password": password, "encoded_as_python": again == word}


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        self.serve()

    def do_POST(self):
        self.serve()

    def do_PUT(self):
        self.serve()

    def do_DELETE(self):
        self.serve()

    def do_HEAD(self):
        self.serve()

    def read_body(self, sink=None):
        """The request's body, or None where `sink` took it; the hash and size are kept either way."""
        digest = hashlib.sha256()
        size = 0
        remaining = int(self.headers.get("Content-Length") or 0)
        chunks = []
        while remaining > 0:
            chunk = self.rfile.read(min(CHUNK, remaining))
            if not chunk:
                break
            remaining -= len(chunk)
            size += len(chunk)
            digest.update(chunk)
            (sink.write if sink else chunks.append)(chunk)
        self.body_sha256, self.body_size = digest.hexdigest(), size
        self.is_body_cut = remaining > 0
        return None if sink else b"".join(chunks)

    def serve(self):
        url = urllib.parse.urlsplit(self.path)
        self.raw_words = url.path.strip("/").split("/") + ["", ""]
        words = [urllib.parse.unquote(word) for word in url.path.strip("/").split("/")]
        service = words[0] if words else ""
        handler = SERVICES.get(service, Handler.unknown)
        self.findings = {}
        self.body_sha256, self.body_size = None, 0
        self.is_body_cut = False
        self.body = None
        self.planned = None
        operation, answer = handler(self, words[1:], urllib.parse.parse_qs(url.query, keep_blank_values=True))
        if self.body is None and self.body_sha256 is None:
            self.body = self.read_body()
        answer = self.planned or chosen_answer(operation, answer)
        if service == "account":
            remember_credentials(answer)
        if service in CLOUD_SERVICES and "body" in answer:
            body = answer["body"]
            self.findings["answer"] = checks().read_answer(
                service, operation, answer.get("status", 200), {"content-type": answer.get("type", "")},
                body if isinstance(body, bytes) else body.encode("utf-8"))
        record = {
            "service": service, "operation": operation, "method": self.command, "target": self.path,
            "words": words[1:], "query": urllib.parse.parse_qs(url.query, keep_blank_values=True), "headers": dict(self.headers.items()),
            "secure": isinstance(self.connection, ssl.SSLSocket), "size": self.body_size,
            "sha256": self.body_sha256, "findings": self.findings,
        }
        if self.body is not None and self.body_size <= CHUNK:
            record["body"] = self.body.decode("utf-8", "replace")
        if service == "storage" and self.headers.get("Authorization"):
            self.check_storage_call(words[1:], urllib.parse.parse_qs(url.query, keep_blank_values=True))
        record["secrets"] = self.secrets(answer)
        write_journal(record)
        self.answer(answer)

    def secrets(self, answer):
        """What must stay secret of this request and its answer: the password and tokens it carries, in the form it
        carries them too, and the tokens, cloud keys and signatures that the answer hands out."""
        found = []
        if self.findings.get("password") is not None:
            found += [self.findings["password"], self.raw_words[2]]
        if self.findings.get("token") is not None:
            found += [self.findings["token"], self.raw_words[2]]
        authorization = self.headers.get("Authorization") or ""
        if authorization.startswith("Bearer "):
            found.append(authorization[len("Bearer "):])
        found += [self.headers.get("X-Amz-Security-Token") or ""]
        found += urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query).get("X-Amz-Signature", [])
        try:
            handed = json.loads(answer.get("body") or "")
        except (TypeError, ValueError):
            handed = None
        if isinstance(handed, dict):
            found += [value for name, value in handed.items() if name in SECRET_MEMBERS]
            if isinstance(handed.get("url"), str):
                found += urllib.parse.parse_qs(urllib.parse.urlsplit(handed["url"]).query).get("X-Amz-Signature", [])
        return sorted({secret for secret in found if isinstance(secret, str) and secret})

    def answer(self, answer):
        if answer.get("stall"):
            time.sleep(STALL_SECONDS)
            self.close_connection = True
            return
        if "file" in answer:
            self.send_file(answer["file"], answer.get("type", "application/octet-stream"))
            return
        body = answer.get("body", "")
        data = body if isinstance(body, bytes) else body.encode("utf-8")
        self.send_response(answer.get("status", 200))
        self.send_header("Content-Type", answer.get("type", "application/json"))
        for name, value in answer.get("headers", {}).items():
            self.send_header(name, value)
        if answer.get("chunked"):
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            self.wfile.write(b"%x\r\n%s\r\n0\r\n\r\n" % (len(data), data))
            return
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(data)

    def send_file(self, path, content_type):
        """The file, or the one byte range that the request asks for."""
        size = os.path.getsize(path)
        first, last = 0, size - 1
        wanted = self.headers.get("Range", "")
        self.send_response(206 if wanted.startswith("bytes=") else 200)
        self.send_header("Content-Type", content_type)
        if wanted.startswith("bytes="):
            start, _, end = wanted[6:].partition("-")
            first, last = int(start), min(int(end or size - 1), size - 1)
            self.send_header("Content-Range", f"bytes {first}-{last}/{size}")
        self.send_header("Content-Length", str(last + 1 - first))
        self.end_headers()
        if self.command == "HEAD":
            return
        with open(path, "rb") as source:
            source.seek(first)
            remaining = last + 1 - first
            while remaining > 0 and (chunk := source.read(min(CHUNK, remaining))):
                self.wfile.write(chunk)
                remaining -= len(chunk)

    def json_body(self):
        self.body = self.read_body()
        text = self.body.decode("utf-8", "replace")
        try:
            self.findings["json"] = json.loads(text, object_pairs_hook=lambda pairs: dict(pairs))
            self.findings["members"] = list(json.loads(text, object_pairs_hook=lambda pairs: [k for k, _ in pairs]))
        except ValueError:
            self.findings["json"] = None
        self.findings["compact"] = is_compact(text)

    # The services, each given the words after its own and the query; each returns its operation's name and the
    # usual answer.

    def unknown(self, words, query):
        return "unknown", {"status": 404, "body": "no such service"}

    def account(self, words, query):
        operation = words[0] if words else ""
        if operation == "login" and len(words) >= 2:
            try:
                self.findings.update(decode_credentials(words[1]))
            except (ValueError, UnicodeDecodeError):
                self.findings["undecodable"] = True
                return operation, {"status": 400, "body": "{}"}
        elif operation == "loginWithToken" and len(words) >= 3:
            self.findings.update({"token": words[1], "id": words[2]})
        return operation, {"body": json.dumps(PROFILE)}

    def usage(self, words, query):
        operation = words[1] if len(words) > 1 else ""
        if operation == "reportUsage":
            self.json_body()
            document = self.findings.get("json")
            if isinstance(document, dict):
                self.findings["record_members"] = [list(record) for record in
                                                   json.loads(self.body, object_pairs_hook=lambda p: dict(p))
                                                   .get("sessions", []) if isinstance(record, dict)]
            return operation, {"status": 200, "body": ""}
        if operation == "latestVersion":
            return operation, {"body": json.dumps({"version": "1"})}
        if operation == "getInstallerName":
            return operation, {"body": json.dumps({"fileName": "TevoranSetup.exe"})}
        return operation, {"status": 404, "body": ""}

    def rooms(self, words, query):
        operation = words[1] if len(words) > 1 else ""
        if operation in ("acceptServerStatus", "prepareAndSendRooms"):
            self.json_body()
        if operation == "findPrivateInstance":
            return operation, {"status": 404, "body": ""}
        if operation == "checkValidRoomHash":
            return operation, {"body": "True", "type": "text/plain"}
        if operation in ("prepareAndSendRooms", "getAccessCodes", "getScheduledRoomsForKey"):
            return operation, {"body": "[]"}
        return operation, {"body": ""}

    def concierge(self, words, query):
        return (words[1] if len(words) > 1 else ""), {"body": ""}

    def relay(self, words, query):
        """getUrlUpload/{kind}/{name}/{size}/: a pre-signed address in the storage."""
        if len(words) < 4 or words[0] != "getUrlUpload":
            return "relay", {"status": 404, "body": ""}
        _, kind, name, size = words[:4]
        self.findings.update({"kind": kind, "name": name, "size": size})
        base = "https" if isinstance(self.connection, ssl.SSLSocket) else "http"
        target = "/".join(urllib.parse.quote(word) for word in ("storage", kind, name))
        url = f"{base}://127.0.0.1:{self.server.server_address[1]}/{target}?X-Amz-Signature=fake-signature"
        return "getUrlUpload", {"body": json.dumps({"url": url})}

    def storage(self, words, query):
        """The cloud's object storage, path-style: PUT keeps an object, in one piece or in the parts of a multipart
        upload, HEAD and GET (with a byte range) give it back, DELETE removes it, and a GET of the bucket lists what
        it keeps. A planned answer refuses or stalls each PUT."""
        path = os.path.join(ROOT, "storage", *[word for word in words if word not in ("", ".", "..")])
        if self.command == "POST" and "uploads" in query:
            upload = hashlib.sha256(os.urandom(16)).hexdigest()[:16]
            os.makedirs(os.path.join(ROOT, "parts", upload))
            return "storageBegin", {"type": "application/xml", "body": "<InitiateMultipartUploadResult>"
                                    f"<UploadId>{upload}</UploadId></InitiateMultipartUploadResult>"}
        upload = query.get("uploadId", [""])[0]
        if upload and not os.path.isdir(os.path.join(ROOT, "parts", os.path.basename(upload))):
            return "storagePart", {"status": 404, "type": "application/xml",
                                   "body": "<Error><Code>NoSuchUpload</Code></Error>"}
        parts = os.path.join(ROOT, "parts", os.path.basename(upload))
        if self.command == "PUT":
            planned = chosen_answer("storage", None)
            if planned is not None and (planned.get("stall") or planned.get("status", 200) != 200):
                with open(os.devnull, "wb") as drain:
                    self.read_body(drain)
                self.planned = planned
                return "storage", planned
            target = os.path.join(parts, "%05d" % int(query["partNumber"][0])) if upload else path
            os.makedirs(os.path.dirname(target), exist_ok=True)
            with open(target, "wb") as sink:
                self.read_body(sink)
            if not upload:
                self.inspect_object(path, query)
            return "storagePart" if upload else "storage", {"body": "", "headers": {"ETag": f'"{self.body_sha256[:32]}"'}}
        if self.command == "POST" and upload:
            self.body = self.read_body()
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as whole:
                for part in sorted(os.listdir(parts)):
                    with open(os.path.join(parts, part), "rb") as piece:
                        shutil.copyfileobj(piece, whole)
            shutil.rmtree(parts)
            self.inspect_object(path, query)
            return "storageComplete", {"type": "application/xml",
                                       "body": "<CompleteMultipartUploadResult></CompleteMultipartUploadResult>"}
        if self.command == "DELETE":
            if upload:
                shutil.rmtree(parts)
                return "storageAbort", {"status": 204, "body": ""}
            if os.path.isfile(path):
                os.remove(path)
            return "storageDelete", {"status": 204, "body": ""}
        if os.path.isfile(path):
            return "storageRead", {"file": path, "type": "application/octet-stream"}
        if self.command == "GET" and len(words) == 1:
            return "storageList", {"type": "application/xml", "body": list_bucket(path, query.get("prefix", [""])[0])}
        return "storageRead", {"status": 404, "type": "application/xml", "body": "<Error><Code>NoSuchKey</Code></Error>"}

    def check_storage_call(self, words, query):
        """Notes, as botocore sees it, the call that a signed storage request stands for, whether it is botocore's
        serialisation of that call, and whether botocore finds its signature right."""
        headers = {name.lower(): value for name, value in self.headers.items()}
        url = f"https://{headers.get('host', '')}{self.path}"
        operation, params = checks().read_storage_call(self.command, words, query, headers)
        with issued_lock:
            secrets = dict(issued)
        # A body that the client gave up on cannot show its hash; the signature is checked against the stated one.
        digest = headers.get("x-amz-content-sha256") if self.is_body_cut else self.body_sha256
        self.findings["body_cut"] = self.is_body_cut
        self.findings.update({
            "call": operation, "params": params, "key_id": checks().key_id_of(headers),
            "signature_problem": checks().signature_problem(self.command, url, headers, None, secrets,
                                                            digest or hashlib.sha256(b"").hexdigest()),
            "serialisation_problem": checks().serialisation_problem(self.command, url, headers, b"", "s3", operation,
                                                                    params, "/storage") if operation else None,
        })

    def inspect_object(self, path, query):
        """What Python's readers find in an object that was put whole."""
        with open(path, "rb") as kept:
            data = kept.read()
        self.findings.update({"object_size": len(data), "object_sha256": hashlib.sha256(data).hexdigest(),
                              "signature": query.get("X-Amz-Signature", [""])[0]})
        if data[:4] == b"PK\x03\x04":
            self.findings["zip"] = read_zip(data)

    def cloud_call(self, service):
        """Reads a request of the cloud's machines or commands as botocore does: the operation and its parameters, or
        the refusal that the cloud gives a request that is wrongly signed or made."""
        self.body = self.read_body()
        headers = {name.lower(): value for name, value in self.headers.items()}
        url = f"https://{headers.get('host', '')}{self.path}"
        operation, params, problem = checks().read_call(service, headers, self.body)
        if problem is None:
            problem = checks().serialisation_problem(self.command, url, headers, self.body, service, operation,
                                                       params, "/" + service)
        with issued_lock:
            secrets = dict(issued)
        signature = checks().signature_problem(self.command, url, headers, self.body, secrets)
        self.findings.update({"params": params, "key_id": checks().key_id_of(headers), "signature_problem": signature,
                              "serialisation_problem": problem})
        if signature:
            return operation, None, ("AuthFailure" if service == "ec2" else "InvalidSignatureException",
                                     "The request signature we calculated does not match the signature you provided.")
        if problem:
            return operation, None, ("InvalidParameterValue" if service == "ec2" else "ValidationException", problem)
        return operation, params, None

    def ec2(self, words, query):
        """DescribeInstances, filtered on tags; StartInstances and StopInstances."""
        operation, params, refusal = self.cloud_call("ec2")
        if refusal:
            return operation, ec2_error(403 if refusal[0] == "AuthFailure" else 400, *refusal)
        if operation == "DescribeInstances":
            return operation, describe_instances(params)
        if operation in ("StartInstances", "StopInstances"):
            return operation, change_instances(operation, params["InstanceIds"])
        return operation, ec2_error(400, "UnsupportedOperation", f"{operation} is not served here")

    def ssm(self, words, query):
        """SendCommand to known instances."""
        operation, params, refusal = self.cloud_call("ssm")
        if refusal:
            return operation, ssm_error(400, *refusal)
        if operation != "SendCommand":
            return operation, ssm_error(400, "UnsupportedOperation", f"{operation} is not served here")
        with machine_lock:
            unknown = [instance for instance in params["InstanceIds"] if instance not in machine_states]
        if unknown:
            return operation, ssm_error(400, "InvalidInstanceId", f"{unknown[0]} is not a known instance")
        command = {"CommandId": hashlib.sha256(os.urandom(16)).hexdigest()[:36], "Status": "Pending",
                   "RequestedDateTime": time.time(), **params}
        return operation, {"type": SSM_TYPE, "body": json.dumps({"Command": command})}

    def catalogue(self, words, query):
        """{kind}/ entries: POST adds one, GET {id} reads one, DELETE {id}; publish{Kind}/{id}, unpublish{Kind}/{id}."""
        operation = words[0] if words else ""
        self.findings["authorization"] = self.headers.get("Authorization")
        if self.command == "POST" and len(words) <= 2 and operation in ("project", "presentation"):
            self.json_body()
            return operation + "Created", {"body": "{}"}
        if self.command == "DELETE":
            return operation + "Deleted", {"status": 200, "body": ""}
        if self.command == "GET" and len(words) >= 2:
            return operation + "Entry", {"status": 404, "body": "{}"}
        return operation, {"body": "{}"}

    def data(self, words, query):
        path = os.path.join(ROOT, "data", *[word for word in words if word not in ("", ".", "..")])
        if os.path.isfile(path):
            return "data", {"file": path, "type": "application/octet-stream"}
        return "data", {"status": 404, "body": "gone"}


def ec2_error(status, code, message):
    return {"status": status, "type": EC2_TYPE,
            "body": f'<?xml version="1.0" encoding="UTF-8"?>\n<Response><Errors><Error><Code>{escape(code)}</Code>'
                    f'<Message>{escape(message)}</Message></Error></Errors><RequestID>fake</RequestID></Response>'}


def ssm_error(status, code, message):
    return {"status": status, "type": SSM_TYPE, "body": json.dumps({"__type": code, "message": message})}


def ec2_answer(action, content):
    return {"type": EC2_TYPE, "body": f'<?xml version="1.0" encoding="UTF-8"?>\n<{action}Response xmlns="{EC2_NAMESPACE}">'
                                     f'<requestId>fake</requestId>{content}</{action}Response>'}


def state_xml(element, state):
    return f"<{element}><code>{STATE_CODES[state]}</code><name>{state}</name></{element}>"


def describe_instances(params):
    """The reservations whose instances pass every filter, listing only those instances: one page of them."""
    tags = {}
    for listed in params.get("Filters", []):
        if not listed["Name"].startswith("tag:"):
            return ec2_error(400, "InvalidParameterValue", f"The filter '{listed['Name']}' is invalid")
        tags[listed["Name"][4:]] = listed.get("Values", [])
    with machine_lock:
        found = [[(instance, user, machine_states[instance]) for instance, user in reservation
                  if all(user in values for values in tags.values())] for reservation in RESERVATIONS]
    found = [reservation for reservation in found if reservation]
    content = "".join(
        f"<item><reservationId>r-{n}</reservationId><ownerId>1</ownerId><instancesSet>" +
        "".join(f"<item><instanceId>{instance}</instanceId>{state_xml('instanceState', state)}"
                f"<tagSet><item><key>UserID</key><value>{escape(user)}</value></item></tagSet></item>"
                for instance, user, state in reservation) +
        "</instancesSet></item>" for n, reservation in enumerate(found[:PAGE]))
    more = "<nextToken>page-2</nextToken>" if len(found) > PAGE else ""
    return ec2_answer("DescribeInstances", f"<reservationSet>{content}</reservationSet>{more}")


def change_instances(operation, instances):
    """Starts or stops machines; each one's state before and after."""
    changes = STARTED if operation == "StartInstances" else STOPPED
    with machine_lock:
        unknown = [instance for instance in instances if instance not in machine_states]
        if unknown:
            return ec2_error(400, "InvalidInstanceID.NotFound", f"The instance ID '{unknown[0]}' does not exist")
        items = ""
        for instance in instances:
            before = machine_states[instance]
            machine_states[instance] = changes.get(before, before)
            items += (f"<item><instanceId>{instance}</instanceId>{state_xml('currentState', machine_states[instance])}"
                      f"{state_xml('previousState', before)}</item>")
    return ec2_answer(operation, f"<instancesSet>{items}</instancesSet>")


SERVICES = {
    "account": Handler.account,
    "usage": Handler.usage,
    "rooms": Handler.rooms,
    "concierge": Handler.concierge,
    "relay": Handler.relay,
    "storage": Handler.storage,
    "catalogue": Handler.catalogue,
    "data": Handler.data,
    "ec2": Handler.ec2,
    "ssm": Handler.ssm,
}
CLOUD_SERVICES = ("ec2", "ssm")


class Server(ThreadingHTTPServer):
    daemon_threads = True
    request_queue_size = 64
    context = None

    def get_request(self):
        connection, address = self.socket.accept()
        if self.context:
            # The handshake happens on the connection's own thread, so that a slow one holds up no other.
            connection = self.context.wrap_socket(connection, server_side=True, do_handshake_on_connect=False)
        return connection, address

    def finish_request(self, request, client_address):
        if isinstance(request, ssl.SSLSocket):
            try:
                request.do_handshake()
            except (ssl.SSLError, OSError):
                return
        super().finish_request(request, client_address)

    def handle_error(self, request, client_address):
        # A client that gives up mid-answer is a case the tests make on purpose.
        pass


def start(folder, timeout=60):
    """For a Python test: this stand-in as a child process serving from `folder`, and its {"https", "http"} bases."""
    import subprocess

    process = subprocess.Popen([sys.executable, os.path.abspath(__file__), str(folder)])
    services = os.path.join(folder, "services.json")
    deadline = time.monotonic() + timeout
    while not os.path.isfile(services):
        if process.poll() is not None or time.monotonic() > deadline:
            process.kill()
            raise RuntimeError("the fake back-end did not start")
        time.sleep(0.05)
    with open(services, encoding="utf-8") as bases:
        return process, json.load(bases)


def write_settings(settings, folder=None):
    """A settings file of the program's user, holding these string settings."""
    folder = folder or os.path.join(os.environ.get("XDG_STATE_HOME", os.path.expanduser("~/.local/state")), "Tevoran")
    os.makedirs(folder, exist_ok=True)
    lines = "".join(f'<string name="{name}" value="{value}" />\n' for name, value in settings.items())
    with open(os.path.join(folder, "config.xml"), "w", encoding="utf-8") as out:
        out.write(f'<?xml version="1.0"?>\n<config>\n{lines}</config>\n')


def read_journal(folder):
    """Every request so far, oldest first."""
    try:
        with open(os.path.join(folder, "journal.jsonl"), encoding="utf-8") as journal:
            return [json.loads(line) for line in journal]
    except OSError:
        return []


def main():
    global ROOT
    ROOT = os.path.abspath(sys.argv[1])
    os.makedirs(os.path.join(ROOT, "storage"), exist_ok=True)
    os.makedirs(os.path.join(ROOT, "data"), exist_ok=True)
    certificate, key = make_authority(ROOT)
    remember_credentials({"body": json.dumps(PROFILE)})

    secure = Server(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(certificate, key)
    secure.context = context
    plain = Server(("127.0.0.1", 0), Handler)
    for server in (secure, plain):
        threading.Thread(target=server.serve_forever, daemon=True).start()

    services = {"https": f"https://127.0.0.1:{secure.server_address[1]}",
                "http": f"http://127.0.0.1:{plain.server_address[1]}"}
    ready = os.path.join(ROOT, "services.json.part")
    with open(ready, "w", encoding="utf-8") as out:
        json.dump(services, out)
    os.replace(ready, os.path.join(ROOT, "services.json"))

    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    # The test's process may end without stopping us; then we end too.
    parent = os.getppid()
    while not stop.wait(0.5) and os.getppid() == parent:
        pass


if __name__ == "__main__":
    main()
