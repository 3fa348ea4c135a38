"""Seeds for fuzz_xls_frames: the answers quvexa-xls-rows gives for each
.xls of a directory, to the commands fuzz_xls_frames's reader sends (the
sheet names; then each of the first three sheets selected and read to its
end). The first byte of a seed is the piece size the fuzzer reads in.

    xls_frame_seeds.py HELPER SEED_DIR OUT_DIR
"""
import pathlib
import struct
import subprocess
import sys


def frame(kind, payload=b""):
    return kind + struct.pack("<I", len(payload)) + payload


def session(helper, path):
    proc = subprocess.Popen([helper, str(path)], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL)
    answers = bytearray()

    def read_frame():
        header = proc.stdout.read(5)
        if len(header) < 5:
            return None, b""
        kind, length = header[:1], struct.unpack("<I", header[1:])[0]
        payload = proc.stdout.read(length)
        answers.extend(header + payload)
        return kind, payload

    def send(data):
        proc.stdin.write(data)
        proc.stdin.flush()

    sheets = 0
    while True:
        kind, payload = read_frame()
        if kind == b"N":
            sheets += 1
            continue
        break
    if kind == b"O":
        for sheet in range(min(sheets, 3)):
            send(frame(b"S", struct.pack("<I", sheet)))
            kind, _ = read_frame()
            if kind != b"H":
                continue
            while True:
                send(frame(b"M"))
                kind, _ = read_frame()
                while kind == b"R":
                    kind, _ = read_frame()
                if kind != b"E":
                    break
    proc.stdin.close()
    proc.wait()
    return bytes([255]) + bytes(answers)


def main():
    helper, seeds, out = sys.argv[1], pathlib.Path(sys.argv[2]), pathlib.Path(sys.argv[3])
    out.mkdir(parents=True, exist_ok=True)
    for path in sorted(seeds.iterdir()):
        if path.is_file() and path.read_bytes()[:8] == bytes.fromhex("d0cf11e0a1b11ae1"):
            (out / (path.name + ".frames")).write_bytes(session(helper, path))


if __name__ == "__main__":
    main()
