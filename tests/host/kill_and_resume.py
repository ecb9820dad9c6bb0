"""Kills resumable renders at random moments, resumes them, and compares their pixels.

Usage: kill_and_resume.py HOST CONVERT FOLDER KILLS [SIZE]
"""
import pathlib
import random
import subprocess
import sys
import time

HOST, CONVERT, FOLDER, KILLS = sys.argv[1], sys.argv[2], pathlib.Path(sys.argv[3]), int(sys.argv[4])
SIZE = sys.argv[5] if len(sys.argv) > 5 else "400x300"


def start(output):
    return subprocess.Popen([HOST, "--no-window", "--resumable", "--size", SIZE, "--output", output,
                             "--state", output.parent / "state"])


def finish(output):
    """Renders to the end, and answers the image as an OpenEXR file."""
    assert start(output).wait() == 0, output
    if output.suffix == ".exr":
        return output
    converted = output.with_name("converted.exr")
    subprocess.run([CONVERT, output, converted], check=True)
    return converted


def place(name, suffix):
    (FOLDER / name).mkdir()
    return FOLDER / name / f"image{suffix}"


def kill_at(output, size):
    """Kills once the bucket file has that size; False when the render was quicker."""
    host = start(output)
    while host.poll() is None:
        try:
            if any(file.stat().st_size >= size for file in output.parent.glob("image*")):
                host.kill()
        except FileNotFoundError:
            pass
        time.sleep(0.0005)
    return host.returncode < 0


def main():
    suffixes = (".tnimg", ".exr")
    wanted = {suffix: finish(place("whole" + suffix, suffix)) for suffix in suffixes}
    full_size = (FOLDER / "whole.tnimg" / "image.tnimg").stat().st_size

    moments = random.Random(1)
    killed = 0
    for attempt in range(KILLS):
        suffix = suffixes[attempt % 2]
        output = place(str(attempt), suffix)
        killed += kill_at(output, moments.uniform(-0.05, 1) * full_size)
        subprocess.run(["oiiotool", "--fail", "0", "--warn", "0", finish(output), wanted[suffix],
                        "--diff"], check=True)
    print(f"{killed} of {KILLS} renders were killed, and all have the same pixels")


main()
