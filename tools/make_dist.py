#!/usr/bin/env python3
"""Makes the release: dist/vsnap.zip, a FreeDOS package, and a 1.44 MB
FAT12 floppy image dist/vsnap.img.

The zip has the FreeDOS package layout, so that FreeDOS's package tools
(FDINST, FDIMPLES) install it:
    APPINFO/VSNAP.LSM        the package's description (LSM fields)
    BIN/VSNAP.EXE, BIN/VUEX.EXE
    DOC/VSNAP/READ.ME        Japanese, Shift-JIS
    DOC/VSNAP/README.TXT     English
    DOC/VSNAP/LICENSE.TXT    the MIT licence (LICENSE)
The floppy holds VSNAP.EXE, VUEX.EXE, READ.ME, README.TXT and LICENSE.TXT
at its root.  Texts have CR LF line ends.

usage: make_dist.py BUILD_DIR OUT_DIR
"""
import datetime
import os
import subprocess
import sys
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def dos_text(source, encoding):
    with open(source, encoding="utf-8") as f:
        text = f.read()
    return text.replace("\r\n", "\n").replace("\n", "\r\n").encode(encoding)


VERSION = "0.6"


def lsm():
    """The package description in the Linux Software Map format that
    FreeDOS's package tools read."""
    fields = [
        ("Title", "VSNAP"),
        ("Version", VERSION),
        ("Entered-date", datetime.date.today().isoformat()),
        ("Description", "Resident VGA 16-colour screen capture to BMP (Shift+PrintScreen), and a BMP viewer"),
        ("Summary", "VSNAP captures the VGA screen to VSNAPnn.BMP; VUEX shows 2- and 16-colour BMP files"),
        ("Keywords", "screen capture, TSR, VGA, BMP, viewer"),
        ("Author", "Torvanelworks"),
        ("Maintained-by", "Torvanelworks"),
        ("Platforms", "DOS (3.0 or later, i386, VGA)"),
        ("Copying-policy", "MIT"),
    ]
    text = "Begin3\n" + "".join("%-15s %s\n" % (k + ":", v) for k, v in fields) + "End\n"
    return text.replace("\n", "\r\n").encode("ascii")


def package_files(files):
    """The release files at their places in a FreeDOS package."""
    return {
        "APPINFO/VSNAP.LSM": lsm(),
        "BIN/VSNAP.EXE": files["VSNAP.EXE"],
        "BIN/VUEX.EXE": files["VUEX.EXE"],
        "DOC/VSNAP/READ.ME": files["READ.ME"],
        "DOC/VSNAP/README.TXT": files["README.TXT"],
        "DOC/VSNAP/LICENSE.TXT": files["LICENSE.TXT"],
    }


def main():
    build, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    files = {}
    for name in ("VSNAP.EXE", "VUEX.EXE"):
        with open(os.path.join(build, "dos", name), "rb") as f:
            files[name] = f.read()
    files["READ.ME"] = dos_text(os.path.join(ROOT, "docs", "dos", "READ.ME"), "cp932")
    files["README.TXT"] = dos_text(os.path.join(ROOT, "docs", "dos", "README.TXT"), "ascii")
    files["LICENSE.TXT"] = dos_text(os.path.join(ROOT, "LICENSE"), "ascii")

    staging = os.path.join(out, "files")
    os.makedirs(staging, exist_ok=True)
    for name, data in files.items():
        with open(os.path.join(staging, name), "wb") as f:
            f.write(data)

    zip_path = os.path.join(out, "vsnap.zip")
    with zipfile.ZipFile(zip_path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in package_files(files).items():
            z.writestr(name, data)

    img_path = os.path.join(out, "vsnap.img")
    if os.path.exists(img_path):
        os.remove(img_path)
    subprocess.run(["mkfs.fat", "-C", "-F", "12", "-n", "VSNAP", img_path, "1440"], check=True,
                   stdout=subprocess.DEVNULL)
    env = dict(os.environ, MTOOLS_SKIP_CHECK="1")
    for name in files:
        subprocess.run(["mcopy", "-i", img_path, os.path.join(staging, name), "::" + name], check=True, env=env)
    print("made %s and %s" % (zip_path, img_path))


if __name__ == "__main__":
    main()
