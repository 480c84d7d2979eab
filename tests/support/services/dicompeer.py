"""A picture-archive peer that misbehaves on purpose, speaking the DICOM upper layer itself, for tests.

    dicompeer.py archive MODE PORTFILE [STOREPORT TITLE FILE]
        Listens on a free port of 127.0.0.1, writes the port to PORTFILE and answers each association as MODE says;
        the message ID of each retrieve's move is added as a line to PORTFILE.moves:
        cut-association    the first bytes of an acceptance, then the connection ends
        huge-pdu           an acceptance that announces 4 GiB, of which a few bytes come
        not-dicom          an HTTP answer
        rejected           a rejection, as of a called title that is not the archive's
        cut-identifier     accepts the study search, then sends a study whose data set ends inside its last value
        huge-element       accepts the search, then sends a study with an element that announces 4 GiB
        long-values        accepts the search, then sends studies whose texts are far longer than their kinds allow,
                           spread over many PDUs, and a study date that is a sequence
        wrong-response     accepts the search and answers with a retrieve's response
        search-out-of-resources, search-unable-to-process, search-cancelled
                           accepts the search, sends two studies and ends it with that failure or a cancel
        silent             accepts every context, then reads what comes and answers nothing
        moved-nothing      accepts a retrieve and answers it at once with success, having sent nothing
        counted-nothing    accepts a retrieve and answers it at once with success for two instances, having sent
                           nothing
        cancelled          accepts a retrieve and answers it at once with a cancel, having sent nothing
        sent-part          accepts a retrieve, offers FILE whole to the store at STOREPORT, calling TITLE, and
                           answers with success for two instances
        resent             accepts a retrieve and offers the store at STOREPORT, calling TITLE from CALLING (ARCHIVE
                           unless given), on one association, FILE's instance, which is to be uncompressed, again and
                           again: in Explicit and in Implicit VR Little Endian, then compressed as RLE, lossless JPEG
                           and lossless JPEG-LS by the toolkit's tools; each request names the move as its
                           originator. Answers the move with the copies that the store answered as stored completed and
                           the others failed
        resent-unnamed     the same, naming no originator
    dicompeer.py store MODE PORT TITLE FILE [CALLING [HOLD [ORIGINATOR]]]
        Offers FILE to a store at PORT, calling TITLE from CALLING (MISCHIEF unless given; backslash escapes such as
        \x00 stand for their bytes, and blanks pad it to 16), as MODE says, then ends; fails if the store refuses the
        association. With ORIGINATOR, TITLE/ID, each request names the move of message ID ID from TITLE as its
        originator:
        whole              the whole data set, whatever its class
        cut-data-set       the data set ends inside its pixel data
        cut-header         the data set ends four bytes into its pixel data's header, after the tag
        stray-delimiter    an item's end stands before the pixel data, which a reader may take as the data set's end
        huge-element       the pixel data announces 4 GiB
        cut-pdu            a PDU that announces more than comes before the connection ends
        pause              the whole data set, then, once it is answered, a pause of 3 s and the data set again;
                           fails unless both are stored
        hold               a pause of HOLD seconds (12 unless given) once the association is accepted, then the whole
                           data set; fails unless it is stored
        explicit           the whole data set in Explicit VR Little Endian, where every other mode sends Implicit;
                           fails unless it is stored
        as-stored          the whole data set in FILE's own transfer syntax, the only one proposed, deflated where
                           that syntax is; fails unless it is stored
        spread[:LIMIT]     the whole data set spread evenly over HOLD seconds once the association is accepted,
                           SPREAD_BYTES at a time, as over a slow link, in PDUs as full as the store takes, or as a
                           sender held to PDUs of LIMIT bytes fills them; fails unless it is stored
        pause-inside       the request and the data set in two PDUs, with a pause of HOLD seconds between them; fails
                           unless it is stored
    dicompeer.py stall MODE PORT TITLE READYFILE [COUNT [again|once [each|silent [FILE]]]]
        Connects COUNT times (1 unless given) to a store at PORT as soon as it listens, calling TITLE from SILENT, or
        with "each" from a title of its own on each connection (T00000, T00001, ...), and falls silent on each
        connection as MODE says; READYFILE says "connecting" once it tries to connect and "silent" once every
        connection is; ends when the store has closed them all, or with "again" connects anew at once each time the
        store closes one, until it is ended:
        part-request       the first 10 bytes of an association request
        paused-request     the first half of an association request, its titles included
        idle               a whole association for verification, and then no command
        rejected           an association request to a title that the store does not answer to, and then, once it
                           is rejected as the toolkit rejects it (permanently, by the user, the called title not
                           recognised), nothing
        leave              nothing: the connection is closed at once
        garbage            an HTTP request in place of an association request
        huge-request       the first bytes of an association request that announces 2 MiB, as no peer sends one
        stored             a whole association for FILE's class, and then FILE with a SOP Instance UID of its own
                           for each connection; fails unless it is stored
        trickle            an association request for verification a byte at a time, each TRICKLE_PAUSE after the
                           last, which would take a minute and a half to come whole
        pdu-trickle        a whole association for verification, and then a PDU of an echo request a byte at a time,
                           each TRICKLE_PAUSE after the last
        echo-loop          a whole association for verification, and then an echo request each ECHO_PAUSE, each
                           answered before the next
        store-trickle      a whole association for CT storage, and then a store request whose data set comes two
                           bytes a PDU, each TRICKLE_PAUSE after the last
"""
import io
import itertools
import os
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib
from copy import deepcopy

import pydicom
from pydicom.dataset import Dataset
from pydicom.filebase import DicomBytesIO
from pydicom.filewriter import write_dataset
from pydicom.sequence import Sequence

APPLICATION_CONTEXT = b"1.2.840.10008.3.1.1.1"
IMPLICIT_LITTLE_ENDIAN = "1.2.840.10008.1.2"
EXPLICIT_LITTLE_ENDIAN = "1.2.840.10008.1.2.1"
EXPLICIT_BIG_ENDIAN = "1.2.840.10008.1.2.2"
DEFLATED_EXPLICIT_LITTLE_ENDIAN = "1.2.840.10008.1.2.1.99"
STUDY_ROOT_FIND = "1.2.840.10008.5.1.4.1.2.2.1"
PATIENT_ROOT_MOVE = "1.2.840.10008.5.1.4.1.2.1.2"
VERIFICATION = "1.2.840.10008.1.1"
CT_IMAGE_STORAGE = "1.2.840.10008.5.1.4.1.1.2"
IMPLEMENTATION_CLASS = b"1.2.826.0.1.3680043.2.1125.99"
ASSOCIATE_RQ, ASSOCIATE_AC, ASSOCIATE_RJ, P_DATA, RELEASE_RQ, RELEASE_RP, ABORT = 1, 2, 3, 4, 5, 6, 7
COMMAND, LAST = 1, 2
PENDING, SUCCESS, CANCEL = 0xFF00, 0x0000, 0xFE00
CUT_SEARCHES = {"search-out-of-resources": 0xA700, "search-unable-to-process": 0xC000, "search-cancelled": CANCEL}
COMPLETED_SUBOPERATIONS = {"sent-part": 2, "counted-nothing": 2}
RESENDING = ("resent", "resent-unnamed")
# The toolkit's tools that compress a file, and the syntax each writes.
COMPRESSORS = (("dcmcrle", "1.2.840.10008.1.2.5"), ("dcmcjpeg", "1.2.840.10008.1.2.4.70"),
               ("dcmcjpls", "1.2.840.10008.1.2.4.80"))
WARNING = 0xB000
REJECTED_PERMANENT, BY_SERVICE_USER, CALLED_TITLE_NOT_RECOGNIZED = 1, 1, 7
C_STORE_RQ, C_ECHO_RQ, C_FIND_RSP, C_MOVE_RSP = 0x0001, 0x0030, 0x8020, 0x8021
HAS_DATA_SET, NO_DATA_SET = 0x0000, 0x0101
HUGE = 0xFFFFFFF0
PDU_LIMIT = 16384
TRICKLE_PAUSE = 0.5
ECHO_PAUSE = 1.5
SPREAD_BYTES = 64
COPY_NUMBERS = itertools.count(1)


def pdu(kind, body):
    return struct.pack(">BBI", kind, 0, len(body)) + body


def item(kind, body):
    return struct.pack(">BBH", kind, 0, len(body)) + body


def title(text):
    return text.encode("ascii").ljust(16)


def escaped_title(text):
    """A title given with backslash escapes, as its 16 bytes."""
    return text.encode("ascii").decode("unicode_escape").encode("latin-1").ljust(16)[:16]


def user_information():
    return item(0x50, item(0x51, struct.pack(">I", PDU_LIMIT)) + item(0x52, IMPLEMENTATION_CLASS))


def associate(kind, called, calling, contexts):
    return pdu(kind, struct.pack(">HH", 1, 0) + called + calling + bytes(32) + item(0x10, APPLICATION_CONTEXT) +
               b"".join(contexts) + user_information())


def encode(dataset, implicit=True, little_endian=True):
    out = DicomBytesIO()
    out.is_little_endian, out.is_implicit_VR = little_endian, implicit
    write_dataset(out, dataset)
    return out.getvalue()


def encode_in(dataset, syntax):
    """The data set as a peer sends it in the transfer syntax: a compressed one's pixel data as it is, in Explicit VR
    Little Endian, and a deflated one as raw deflate, padded to an even length."""
    if syntax == IMPLICIT_LITTLE_ENDIAN:
        return encode(dataset)
    if syntax == EXPLICIT_BIG_ENDIAN:
        return encode(dataset, implicit=False, little_endian=False)
    explicit = encode(dataset, implicit=False)
    if syntax != DEFLATED_EXPLICIT_LITTLE_ENDIAN:
        return explicit
    deflater = zlib.compressobj(9, zlib.DEFLATED, -zlib.MAX_WBITS)
    deflated = deflater.compress(explicit) + deflater.flush()
    return deflated + bytes(len(deflated) % 2)


def command(**members):
    dataset = Dataset()
    for name, value in members.items():
        setattr(dataset, name, value)
    dataset.CommandGroupLength = len(encode(dataset))
    return encode(dataset)


def p_data(context, control, data, room=PDU_LIMIT - 6 - 6):
    """The data as P-DATA PDUs that each keep to the PDU limit, or carry at most `room` bytes of it."""
    pieces = [data[at:at + room] for at in range(0, len(data), room)] or [b""]
    return b"".join(pdu(P_DATA, struct.pack(">IBB", len(piece) + 2, context, control | (LAST if n == len(pieces) - 1
                                                                                          else 0)) + piece)
                    for n, piece in enumerate(pieces))


def element(group, number, payload, length=None):
    """One implicit-VR element, whose length field may say other than what follows."""
    return struct.pack("<HHI", group, number, len(payload) if length is None else length) + payload


class Link:
    def __init__(self, connection):
        self.connection = connection

    def read(self, count):
        data = b""
        while len(data) < count:
            chunk = self.connection.recv(count - len(data))
            if not chunk:
                raise EOFError
            data += chunk
        return data

    def read_pdu(self):
        kind, _, length = struct.unpack(">BBI", self.read(6))
        return kind, self.read(length)

    def read_message(self):
        """The command and data set of the next message, each as bytes."""
        parts = {True: b"", False: b""}
        while True:
            kind, body = self.read_pdu()
            if kind != P_DATA:
                raise EOFError
            at = 0
            while at < len(body):
                length, _, control = struct.unpack(">IBB", body[at:at + 6])
                parts[bool(control & COMMAND)] += body[at + 6:at + 4 + length]
                at += 4 + length
                if control & LAST and (not control & COMMAND or self.command_has_no_data(parts[True])):
                    return parts[True], parts[False]

    @staticmethod
    def command_has_no_data(data):
        read = pydicom.filereader.read_dataset(io.BytesIO(data), True, True)
        return read.get("CommandDataSetType", NO_DATA_SET) == NO_DATA_SET

    def send(self, data):
        self.connection.sendall(data)


def presentation_contexts(body):
    """The proposed (id, abstract syntax) pairs of an association request's body."""
    contexts, at = [], 68
    while at + 4 <= len(body):
        kind, _, length = struct.unpack(">BBH", body[at:at + 4])
        if kind == 0x20:
            context, sub = body[at + 4], at + 8
            kind_of_sub, _, sub_length = struct.unpack(">BBH", body[sub:sub + 4])
            contexts.append((context, body[sub + 4:sub + 4 + sub_length].decode().rstrip("\0")))
        at += 4 + length
    return contexts


def accept(link, body, wanted=None):
    """Accepts the one context of the `wanted` class in implicit little endian, or every context if none is wanted;
    the others are refused."""
    accepted = None
    answers = []
    for context, syntax in presentation_contexts(body):
        is_wanted = wanted is None or syntax == wanted and accepted is None
        accepted = context if is_wanted else accepted
        answers.append(item(0x21, struct.pack(">BBBB", context, 0, 0 if is_wanted else 3, 0) +
                            item(0x40, IMPLICIT_LITTLE_ENDIAN.encode())))
    link.send(associate(ASSOCIATE_AC, body[4:20], body[20:36], answers))
    return accepted


def study(uid, name="Doe^Jane", **more):
    dataset = Dataset()
    dataset.QueryRetrieveLevel = "STUDY"
    dataset.PatientName = name
    dataset.PatientID = "P1"
    dataset.StudyInstanceUID = uid
    for key, value in more.items():
        setattr(dataset, key, value)
    return dataset


def find_response(request, status, data_set=True, field=C_FIND_RSP):
    return command(AffectedSOPClassUID=STUDY_ROOT_FIND, CommandField=field,
                   MessageIDBeingRespondedTo=request.MessageID,
                   CommandDataSetType=HAS_DATA_SET if data_set else NO_DATA_SET, Status=status)


def copies_of(path):
    """The (transfer syntax, data set) of each copy of FILE's instance that an archive sends again."""
    instance = pydicom.dcmread(path)
    copies = [(EXPLICIT_LITTLE_ENDIAN, encode(instance, implicit=False)), (IMPLICIT_LITTLE_ENDIAN, encode(instance))]
    with tempfile.TemporaryDirectory() as folder:
        for tool, syntax in COMPRESSORS:
            compressed = os.path.join(folder, syntax + ".dcm")
            subprocess.run([tool, path, compressed], check=True)
            copies.append((syntax, encode(pydicom.dcmread(compressed), implicit=False)))
    return copies


def resend(store_port, called, path, calling="ARCHIVE", originator=None):
    """Offers every copy of FILE's instance on one association, each on a context of its own syntax, and gives how
    many the store answered as stored and how many it refused."""
    copies = copies_of(path)
    storage_class = pydicom.dcmread(path).SOPClassUID
    link = Link(socket.create_connection(("127.0.0.1", int(store_port)), timeout=30))
    contexts = [item(0x20, struct.pack(">BBBB", 2 * n + 1, 0, 0, 0) + item(0x30, storage_class.encode()) +
                     item(0x40, syntax.encode())) for n, (syntax, _) in enumerate(copies)]
    link.send(associate(ASSOCIATE_RQ, title(called), title(calling), contexts))
    if link.read_pdu()[0] != ASSOCIATE_AC:
        sys.exit("the store did not accept the association")
    named = {} if originator is None else {"MoveOriginatorApplicationEntityTitle": originator[0],
                                           "MoveOriginatorMessageID": originator[1]}
    stored = 0
    for n, (_, data_set) in enumerate(copies):
        request = command(AffectedSOPClassUID=storage_class, CommandField=C_STORE_RQ, MessageID=n + 1, Priority=0,
                          CommandDataSetType=HAS_DATA_SET, AffectedSOPInstanceUID=pydicom.dcmread(path).SOPInstanceUID,
                          **named)
        link.send(p_data(2 * n + 1, COMMAND, request) + p_data(2 * n + 1, 0, data_set))
        response, _ = link.read_message()
        stored += pydicom.filereader.read_dataset(io.BytesIO(response), True, True).Status == SUCCESS
    link.send(pdu(RELEASE_RQ, bytes(4)))
    link.read_pdu()
    link.connection.close()
    return stored, len(copies) - stored


def answer_move(link, mode, context, store, mover, moves_file):
    request_bytes, _ = link.read_message()
    request = pydicom.filereader.read_dataset(io.BytesIO(request_bytes), True, True)
    with open(moves_file, "a", encoding="ascii") as moves:
        moves.write(f"{request.MessageID}\n")
    completed, failed = COMPLETED_SUBOPERATIONS.get(mode, 0), 0
    if mode == "sent-part":
        run_store("whole", *store)
    elif mode in RESENDING:
        completed, failed = resend(*store, originator=(mover, request.MessageID) if mode == "resent" else None)
    status = CANCEL if mode == "cancelled" else WARNING if failed else SUCCESS
    link.send(p_data(context, COMMAND, command(AffectedSOPClassUID=PATIENT_ROOT_MOVE, CommandField=C_MOVE_RSP,
                                               MessageIDBeingRespondedTo=request.MessageID,
                                               CommandDataSetType=NO_DATA_SET, Status=status,
                                               NumberOfCompletedSuboperations=completed,
                                               NumberOfFailedSuboperations=failed, NumberOfWarningSuboperations=0)))
    kind, _ = link.read_pdu()
    if kind == RELEASE_RQ:
        link.send(pdu(RELEASE_RP, bytes(4)))


def answer_search(link, mode, context):
    request_bytes, _ = link.read_message()
    request = pydicom.filereader.read_dataset(io.BytesIO(request_bytes), True, True)
    pending = find_response(request, PENDING)
    if mode == "cut-identifier":
        whole = encode(study("1.2.3.4", StudyDescription="a description of the study"))
        link.send(p_data(context, COMMAND, pending) + p_data(context, 0, whole[:-4]))
    elif mode == "huge-element":
        identifier = encode(study("1.2.3.4")) + element(0x0008, 0x1030, b"shorts", HUGE)
        link.send(p_data(context, COMMAND, pending) + p_data(context, 0, identifier))
    elif mode == "long-values":
        for n in range(3):
            long_study = study("1.2.3." + "4" * 70000, name="N" * 200000, StudyDescription="D" * 100000)
            long_study.StudyDate = Sequence([Dataset()])
            link.send(p_data(context, COMMAND, pending) + p_data(context, 0, encode(long_study)))
    elif mode == "wrong-response":
        link.send(p_data(context, COMMAND, find_response(request, PENDING, field=C_MOVE_RSP)) +
                  p_data(context, 0, encode(study("1.2.3.4"))))
    elif mode in CUT_SEARCHES:
        for uid in ("1.2.3.4", "1.2.3.5"):
            link.send(p_data(context, COMMAND, pending) + p_data(context, 0, encode(study(uid))))
    final_status = CUT_SEARCHES.get(mode, SUCCESS)
    link.send(p_data(context, COMMAND, find_response(request, final_status, data_set=False)))
    kind, _ = link.read_pdu()
    if kind == RELEASE_RQ:
        link.send(pdu(RELEASE_RP, bytes(4)))


def serve_archive(connection, mode, store, moves_file):
    link = Link(connection)
    try:
        kind, body = link.read_pdu()
        if kind != ASSOCIATE_RQ:
            return
        if mode == "not-dicom":
            link.send(b"HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n")
        elif mode == "rejected":
            link.send(pdu(ASSOCIATE_RJ, bytes([0, REJECTED_PERMANENT, BY_SERVICE_USER, CALLED_TITLE_NOT_RECOGNIZED])))
        elif mode == "cut-association":
            link.send(associate(ASSOCIATE_AC, body[4:20], body[20:36], [])[:30])
        elif mode == "huge-pdu":
            link.send(struct.pack(">BBI", ASSOCIATE_AC, 0, HUGE) + body[:40])
        elif mode == "silent":
            accept(link, body)
            while connection.recv(4096):
                pass
        elif mode in ("moved-nothing", "counted-nothing", "cancelled", "sent-part") + RESENDING:
            mover = body[20:36].decode("ascii").strip()
            answer_move(link, mode, accept(link, body, PATIENT_ROOT_MOVE), store, mover, moves_file)
        else:
            context = accept(link, body, STUDY_ROOT_FIND)
            answer_search(link, mode, context)
    except (EOFError, OSError):
        pass
    finally:
        connection.close()


def run_archive(mode, port_file, *store):
    server = socket.socket()
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", 0))
    server.listen(8)
    with open(port_file + ".part", "w", encoding="ascii") as out:
        out.write(str(server.getsockname()[1]))
    os.replace(port_file + ".part", port_file)
    while True:
        connection, _ = server.accept()
        threading.Thread(target=serve_archive, args=(connection, mode, store, port_file + ".moves"),
                         daemon=True).start()


def pixel_data(instance):
    return element(0x7FE0, 0x0010, instance.PixelData)


def without_pixels(instance):
    """The instance's data set up to its pixel data, which it ends with."""
    return encode(pydicom.Dataset({tag: value for tag, value in instance.items() if tag != 0x7FE00010}))


def check_stored(link):
    """Fails unless the store answers the instance sent as stored; then releases the association."""
    response, _ = link.read_message()
    if pydicom.filereader.read_dataset(io.BytesIO(response), True, True).Status != SUCCESS:
        sys.exit("the store refused the instance")
    link.send(pdu(RELEASE_RQ, bytes(4)))


def store_and_check(link, request, data_set):
    link.send(p_data(1, COMMAND, request) + p_data(1, 0, data_set))
    response, _ = link.read_message()
    if pydicom.filereader.read_dataset(io.BytesIO(response), True, True).Status != SUCCESS:
        sys.exit("the store refused the instance")


def run_store(mode, port, called, path, calling="MISCHIEF", hold="12", originator=None):
    mode, _, pdu_limit = mode.partition(":")
    instance = pydicom.dcmread(path)
    storage_class = instance.SOPClassUID
    link = Link(socket.create_connection(("127.0.0.1", int(port)), timeout=30))
    syntax = {"explicit": EXPLICIT_LITTLE_ENDIAN,
              "as-stored": str(instance.file_meta.TransferSyntaxUID)}.get(mode, IMPLICIT_LITTLE_ENDIAN)
    context = item(0x20, struct.pack(">BBBB", 1, 0, 0, 0) + item(0x30, storage_class.encode()) +
                   item(0x40, syntax.encode()))
    link.send(associate(ASSOCIATE_RQ, title(called), escaped_title(calling), [context]))
    kind, _ = link.read_pdu()
    if kind != ASSOCIATE_AC:
        sys.exit(f"the store did not accept the association ({kind})")
    named = {}
    if originator:
        mover, message = originator.split("/")
        named = {"MoveOriginatorApplicationEntityTitle": mover, "MoveOriginatorMessageID": int(message)}
    request = command(AffectedSOPClassUID=storage_class, CommandField=C_STORE_RQ, MessageID=1, Priority=0,
                      CommandDataSetType=HAS_DATA_SET, AffectedSOPInstanceUID=instance.SOPInstanceUID, **named)
    data_set = encode_in(instance, syntax)
    if mode == "whole":
        link.send(p_data(1, COMMAND, request) + p_data(1, 0, data_set))
    elif mode in ("pause", "hold", "explicit", "as-stored"):
        for pause in {"pause": (0, 3), "hold": (float(hold),)}.get(mode, (0,)):
            time.sleep(pause)
            try:
                store_and_check(link, request, data_set)
            except (EOFError, OSError):
                sys.exit(f"the store cut the association off after a pause of {pause} s")
        link.send(pdu(RELEASE_RQ, bytes(4)))
    elif mode == "spread":
        link.send(p_data(1, COMMAND, request))
        data = p_data(1, 0, data_set, *([int(pdu_limit) - 6 - 6] if pdu_limit else []))
        count = (len(data) + SPREAD_BYTES - 1) // SPREAD_BYTES
        for at in range(0, len(data), SPREAD_BYTES):
            link.send(data[at:at + SPREAD_BYTES])
            time.sleep(float(hold) / count)
        check_stored(link)
    elif mode == "pause-inside":
        # Half the data set, or a byte more, for a fragment's length is even.
        room = (len(data_set) + 3) // 4 * 2
        pieces = p_data(1, 0, data_set, room)
        link.send(p_data(1, COMMAND, request) + pieces[:12 + room])
        time.sleep(float(hold))
        try:
            link.send(pieces[12 + room:])
            check_stored(link)
        except (EOFError, OSError):
            sys.exit(f"the store cut the association off inside the data set after a pause of {hold} s")
    elif mode == "cut-data-set":
        link.send(p_data(1, COMMAND, request) + p_data(1, 0, data_set[:len(data_set) // 2 * 2 - 100]))
    elif mode == "cut-header":
        link.send(p_data(1, COMMAND, request) + p_data(1, 0, without_pixels(instance) + pixel_data(instance)[:4]))
    elif mode == "stray-delimiter":
        link.send(p_data(1, COMMAND, request) +
                  p_data(1, 0, without_pixels(instance) + element(0xFFFE, 0xE00D, b"") + pixel_data(instance)))
    elif mode == "huge-element":
        del instance.PixelData
        link.send(p_data(1, COMMAND, request) + p_data(1, 0, encode(instance) + element(0x7FE0, 0x0010, b"xy", HUGE)))
    elif mode == "cut-pdu":
        link.send(p_data(1, COMMAND, request) + struct.pack(">BBI", P_DATA, 0, 8000) + data_set[:1000])
        link.connection.close()
        return
    try:
        link.read_pdu()
    except (EOFError, OSError):
        pass
    link.connection.close()


def connect_when_listening(port, seconds=30):
    deadline = time.monotonic() + seconds
    while True:
        try:
            return socket.create_connection(("127.0.0.1", int(port)))
        except ConnectionRefusedError:
            if time.monotonic() > deadline:
                raise
            time.sleep(0.002)


def say(path, text):
    with open(path + ".part", "w", encoding="ascii") as out:
        out.write(text)
    os.replace(path + ".part", path)


def trickle(link, data):
    """Sends the data a byte at a time, TRICKLE_PAUSE apart, until it is sent or the store closes the connection."""
    link.connection.settimeout(TRICKLE_PAUSE)
    for byte in data:
        link.send(bytes([byte]))
        try:
            if not link.connection.recv(4096):
                return
        except socket.timeout:
            pass
    link.connection.settimeout(None)


def stall(mode, port, called, on_silent, again, next_title, instance):
    told = [False]

    def on_first_silence():
        if not told[0]:
            told[0] = True
            on_silent()

    while True:
        stall_once(mode, port, called, on_first_silence, next_title(), instance)
        if not again:
            return


def store_copy(link, instance):
    """Stores the instance under a SOP Instance UID of its own, on an association accepted for its class."""
    copy = deepcopy(instance)
    copy.SOPInstanceUID = f"{instance.SOPInstanceUID}.{next(COPY_NUMBERS)}"
    request = command(AffectedSOPClassUID=copy.SOPClassUID, CommandField=C_STORE_RQ, MessageID=1, Priority=0,
                      CommandDataSetType=HAS_DATA_SET, AffectedSOPInstanceUID=copy.SOPInstanceUID)
    link.send(p_data(1, COMMAND, request) + p_data(1, 0, encode(copy)))
    response, _ = link.read_message()
    if pydicom.filereader.read_dataset(io.BytesIO(response), True, True).Status != SUCCESS:
        print("the store refused the instance", file=sys.stderr)
        os._exit(1)


def echo_request():
    return p_data(1, COMMAND, command(AffectedSOPClassUID=VERIFICATION, CommandField=C_ECHO_RQ, MessageID=1,
                                      CommandDataSetType=NO_DATA_SET))


def echo_again_and_again(link):
    """Sends an echo request each ECHO_PAUSE, each once the last is answered, until the store closes the connection."""
    while True:
        link.send(echo_request())
        link.read_message()
        time.sleep(ECHO_PAUSE)


def store_a_trickle(link):
    """Sends a store request, then its data set two bytes a PDU, each TRICKLE_PAUSE after the last."""
    uid = "1.2.826.0.1.3680043.2.1125.9.9"
    link.send(p_data(1, COMMAND, command(AffectedSOPClassUID=CT_IMAGE_STORAGE, CommandField=C_STORE_RQ, MessageID=1,
                                         Priority=0, CommandDataSetType=HAS_DATA_SET, AffectedSOPInstanceUID=uid)))
    data_set = element(0x0008, 0x0016, CT_IMAGE_STORAGE.encode() + b"\0") + element(0x7FE0, 0x0010, bytes(4096))
    for at in range(0, len(data_set), 2):
        piece = data_set[at:at + 2]
        control = LAST if at + 2 >= len(data_set) else 0
        link.send(pdu(P_DATA, struct.pack(">IBB", len(piece) + 2, 1, control) + piece))
        time.sleep(TRICKLE_PAUSE)


def stall_once(mode, port, called, on_silent, calling, instance):
    try:
        link = Link(connect_when_listening(port))
    except OSError:
        return
    offered = {"stored": instance.SOPClassUID if instance else None, "store-trickle": CT_IMAGE_STORAGE}.get(
        mode, VERIFICATION)
    context = item(0x20, struct.pack(">BBBB", 1, 0, 0, 0) + item(0x30, offered.encode()) +
                   item(0x40, IMPLICIT_LITTLE_ENDIAN.encode()))
    request = associate(ASSOCIATE_RQ, title(called), title(calling), [context])
    try:
        if mode == "leave":
            link.connection.close()
            on_silent()
            return
        if mode == "part-request":
            link.send(request[:10])
        elif mode == "paused-request":
            link.send(request[:len(request) // 2])
        elif mode == "garbage":
            link.send(b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
        elif mode == "huge-request":
            link.send(pdu(ASSOCIATE_RQ, bytes(2 << 20))[:4096])
        elif mode == "trickle":
            link.send(request[:1])
        elif mode == "rejected":
            link.send(associate(ASSOCIATE_RQ, title("NOBODY"), title(calling), [context]))
            kind, body = link.read_pdu()
            if kind != ASSOCIATE_RJ or body != bytes([0, 1, 1, 7]):
                print(f"the store did not reject the association as the toolkit does ({kind}, {body})",
                      file=sys.stderr)
                os._exit(1)
        else:
            link.send(request)
            kind, _ = link.read_pdu()
            if kind != ASSOCIATE_AC:
                print(f"the store did not accept the association ({kind})", file=sys.stderr)
                os._exit(1)
            if mode == "stored":
                store_copy(link, instance)
    except (OSError, EOFError):
        link.connection.close()
        return
    on_silent()
    try:
        if mode == "trickle":
            trickle(link, request[1:])
        elif mode == "pdu-trickle":
            trickle(link, echo_request())
        elif mode == "echo-loop":
            echo_again_and_again(link)
        elif mode == "store-trickle":
            store_a_trickle(link)
        while link.connection.recv(4096):
            pass
    except (OSError, EOFError):
        pass


def run_stall(mode, port, called, ready_file, count="1", again="", titles="", path=None):
    """Each connection calls as SILENT, or, where `titles` is "each", from a title of its own."""
    instance = pydicom.dcmread(path) if path else None
    say(ready_file, "connecting")
    lock = threading.Lock()
    silent = [0]
    connections = itertools.count()

    def next_title():
        if titles != "each":
            return "SILENT"
        with lock:
            return f"T{next(connections):05d}"

    def on_silent():
        with lock:
            silent[0] += 1
            if silent[0] == int(count):
                say(ready_file, "silent")

    peers = [threading.Thread(target=stall,
                              args=(mode, port, called, on_silent, again == "again", next_title, instance), daemon=True)
             for _ in range(int(count))]
    for peer in peers:
        peer.start()
    for peer in peers:
        peer.join()


def main():
    if sys.argv[1] == "archive":
        run_archive(*sys.argv[2:8])
    elif sys.argv[1] == "stall":
        run_stall(*sys.argv[2:10])
    else:
        run_store(*sys.argv[2:9])


if __name__ == "__main__":
    main()
