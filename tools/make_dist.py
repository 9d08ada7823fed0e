#!/usr/bin/env python3
"""Makes the release: dist/vsnap.zip and a 1.44 MB FAT12 floppy image
dist/vsnap.img, each holding VSNAP.EXE, VUEX.EXE, READ.ME (Japanese,
Shift-JIS) and README.TXT (English), both texts with CR LF line ends.

usage: make_dist.py BUILD_DIR OUT_DIR
"""
import os
import subprocess
import sys
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def dos_text(source, encoding):
    with open(source, encoding="utf-8") as f:
        text = f.read()
    return text.replace("\r\n", "\n").replace("\n", "\r\n").encode(encoding)


def main():
    build, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    files = {}
    for name in ("VSNAP.EXE", "VUEX.EXE"):
        with open(os.path.join(build, "dos", name), "rb") as f:
            files[name] = f.read()
    files["READ.ME"] = dos_text(os.path.join(ROOT, "docs", "dos", "READ.ME"), "cp932")
    files["README.TXT"] = dos_text(os.path.join(ROOT, "docs", "dos", "README.TXT"), "ascii")

    staging = os.path.join(out, "files")
    os.makedirs(staging, exist_ok=True)
    for name, data in files.items():
        with open(os.path.join(staging, name), "wb") as f:
            f.write(data)

    zip_path = os.path.join(out, "vsnap.zip")
    with zipfile.ZipFile(zip_path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in files.items():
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
