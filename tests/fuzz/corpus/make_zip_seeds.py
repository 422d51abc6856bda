#!/usr/bin/env python3
"""Makes the ZIP seeds of the backup and plug-in archive readers that need more than `zip`
gives: entries of zip64 form, entries followed by a data descriptor, and zstd-compressed
entries (method 93, compressed by the zstd tool). Each is made from the seed of stored
entries already in the corpus, so the archives hold the same files in another form.

    tests/fuzz/corpus/make_zip_seeds.py     # rewrites the seeds below; commit them
"""
import io
import struct
import subprocess
import zipfile
import zlib
from pathlib import Path

HERE = Path(__file__).resolve().parent
SOURCES = {
    "backup": HERE / "backup" / "full_stored.zip",
    "plugin_archive": HERE / "plugin_archive" / "plugin_deflate.zip",
}


def entries(source):
    with zipfile.ZipFile(source) as archive:
        # Folders are left out: the readers make a file's folders themselves.
        return [(info, archive.read(info)) for info in archive.infolist() if not info.is_dir()]


def zip64(items):
    """Every size and offset in zip64 extra fields, and the zip64 end records."""
    out = io.BytesIO()
    limits = zipfile.ZIP64_LIMIT, zipfile.ZIP_FILECOUNT_LIMIT
    zipfile.ZIP64_LIMIT, zipfile.ZIP_FILECOUNT_LIMIT = 0, 0
    try:
        with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as archive:
            for info, data in items:
                entry = zipfile.ZipInfo(info.filename, info.date_time)
                entry.external_attr = info.external_attr
                entry.compress_type = zipfile.ZIP_DEFLATED
                with archive.open(entry, "w", force_zip64=True) as stream:
                    stream.write(data)
    finally:
        zipfile.ZIP64_LIMIT, zipfile.ZIP_FILECOUNT_LIMIT = limits
    return out.getvalue()


class Unseekable(io.RawIOBase):
    """A stream zipfile cannot seek back in, so it follows each entry with a data descriptor."""

    def __init__(self):
        self.data = bytearray()

    def writable(self):
        return True

    def write(self, b):
        self.data += b
        return len(b)


def data_descriptors(items):
    out = Unseekable()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as archive:
        for info, data in items:
            entry = zipfile.ZipInfo(info.filename, info.date_time)
            entry.external_attr = info.external_attr
            entry.compress_type = zipfile.ZIP_DEFLATED
            with archive.open(entry, "w") as stream:
                stream.write(data)
    return bytes(out.data)


def zstd_entries(items):
    """Method 93 (zstd), which zipfile does not write: the headers by hand."""
    local, central = bytearray(), bytearray()
    for info, data in items:
        packed = subprocess.run(["zstd", "-q", "-c", "-19"], input=data, capture_output=True,
                                check=True).stdout
        name = info.filename.encode()
        crc = zlib.crc32(data)
        offset = len(local)
        common = struct.pack("<HHHHHIIIH", 63, 0x0800, 93, 0, 0x21, crc, len(packed), len(data),
                             len(name))
        local += b"PK\x03\x04" + common + struct.pack("<H", 0) + name + packed
        central += (b"PK\x01\x02" + struct.pack("<H", 0x0300 | 63) + common +
                    struct.pack("<HHHHII", 0, 0, 0, 0, info.external_attr, offset) + name)
    end = b"PK\x05\x06" + struct.pack("<HHHHIIH", 0, 0, len(items), len(items), len(central),
                                      len(local), 0)
    return bytes(local + central + end)


def main():
    for corpus, source in SOURCES.items():
        items = entries(source)
        stem = source.stem.replace("_stored", "").replace("_deflate", "")
        for form, make in (("zip64", zip64), ("data_descriptor", data_descriptors),
                           ("zstd", zstd_entries)):
            (HERE / corpus / f"{stem}_{form}.zip").write_bytes(make(items))


if __name__ == "__main__":
    main()
