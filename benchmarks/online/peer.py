#!/usr/bin/python3
"""The peer of the online benchmark: python3-boto3's transfer of the same file, in the same parts and threads, with
the same loopback storage.

usage: peer.py upload ENDPOINT TRUST FILE KEY       seconds that the upload takes
       peer.py download ENDPOINT TRUST KEY FILE     seconds that the download takes
The object is in the bucket "tevoran.user.data", addressed by path, and the credentials are the stand-in's.
"""
import sys
import time

import boto3
from boto3.s3.transfer import TransferConfig
from botocore.config import Config

PART = 5 << 20
BUCKET = "tevoran.user.data"

operation, endpoint, trust = sys.argv[1:4]
client = boto3.client("s3", endpoint_url=endpoint, verify=trust, region_name="us-east-1",
                      aws_access_key_id="AKIDFAKE", aws_secret_access_key="fake-aws-secret",
                      config=Config(s3={"addressing_style": "path"}))
transfer = TransferConfig(multipart_threshold=PART, multipart_chunksize=PART, max_concurrency=10,
                          use_threads=True)
begin = time.perf_counter()
if operation == "upload":
    client.upload_file(sys.argv[4], BUCKET, sys.argv[5], Config=transfer)
else:
    client.download_file(BUCKET, sys.argv[4], sys.argv[5], Config=transfer)
print(time.perf_counter() - begin)
