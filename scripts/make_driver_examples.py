#!/usr/bin/env python3
"""Writes the two simulated driver measurements of examples/ (FRD files).

Each driver is an analog model evaluated at s = j*2*pi*f, 1/48 octave from
10 Hz to 40 kHz, as a measurement program exports a "raw driver" response
(the amplifier's filters flat): frequency in Hz, level in dB, phase in
degrees wrapped to -180..180.

- line-driver.frd: a 12-inch woofer in a closed box: 2nd-order highpass at
  45 Hz (Q 0.7) and its natural 2nd-order rolloff at 3 kHz (Q 0.6), 90 dB.
- main-driver.frd: a compression driver on a horn: 2nd-order highpass at
  600 Hz (Q 0.8), 1st-order rolloff at 16 kHz, 90 dB, and its acoustic centre
  0.35 ms behind the woofer's (the horn's depth), a pure delay.

Run from the repository root:  python3 scripts/make_driver_examples.py
Only the standard library is used, so the files are reproducible anywhere.
"""
import cmath
import math
import os


def highpass2(s, f0, q):
    w = 2 * math.pi * f0
    return s * s / (s * s + s * w / q + w * w)


def lowpass2(s, f0, q):
    w = 2 * math.pi * f0
    return w * w / (s * s + s * w / q + w * w)


def lowpass1(s, f0):
    w = 2 * math.pi * f0
    return w / (s + w)


def woofer(f):
    s = 1j * 2 * math.pi * f
    return highpass2(s, 45, 0.7) * lowpass2(s, 3000, 0.6)


def horn(f):
    s = 1j * 2 * math.pi * f
    return highpass2(s, 600, 0.8) * lowpass1(s, 16000) * cmath.exp(-s * 0.35e-3)


def write(path, title, response, level_dB=90.0):
    lines = ["* " + title, "* simulated by scripts/make_driver_examples.py", "* Freq(Hz) SPL(dB) Phase(degrees)"]
    for i in range(0, 48 * 12):
        f = 10.0 * 2 ** (i / 48.0)
        if f > 40000:
            break
        h = response(f)
        db = level_dB + 20 * math.log10(abs(h))
        deg = math.degrees(cmath.phase(h))
        lines.append("%.4f %.3f %.2f" % (f, db, deg))
    with open(path, "w", newline="\n") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples")
    write(os.path.join(here, "line-driver.frd"), "Line driver: 12-inch woofer, closed box", woofer)
    write(os.path.join(here, "main-driver.frd"), "Main driver: compression driver on a horn", horn)
