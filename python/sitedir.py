"""Prints the interpreter's site folder for modules under an install prefix,
relative to that prefix. Usage: sitedir.py PREFIX"""
import os
import sys
import sysconfig

prefix = os.path.normpath(sys.argv[1])
version = "python%d.%d" % sys.version_info[:2]
if "deb_system" in sysconfig.get_scheme_names():
    # Debian's interpreter: packaged modules in /usr/lib/python3/dist-packages,
    # locally installed ones in /usr/local/lib/python3.X/dist-packages.
    print("lib/python3/dist-packages" if prefix == "/usr" else "lib/%s/dist-packages" % version)
else:
    platlib = sysconfig.get_path("platlib", "posix_prefix", vars={"base": prefix, "platbase": prefix})
    print(os.path.relpath(platlib, prefix))
