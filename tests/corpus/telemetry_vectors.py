#!/usr/bin/env python3
"""Writes the per-user value table of the telemetry parameter rules (tests/platformlib/
TelemetryVectors.inc), computed apart from the program: SHA-256 of the parameter name and the
user number (4 bytes, little-endian), the first two digest words as the seed (word 0 + 2^32 x
word 1), a 64-bit Mersenne Twister of our own, and the mean of `count` draws
low + (high - low) * u, u being the low 52 bits of a draw as a fraction in [0, 1).

Run it again only when the rules change; the suite reads the committed table.
    python3 tests/corpus/telemetry_vectors.py > tests/platformlib/TelemetryVectors.inc
"""

import hashlib
import math
import struct

MASK64 = (1 << 64) - 1


class MT19937_64:
    NN, MM = 312, 156
    MATRIX_A = 0xB5026F5AA96619E9
    UM, LM = 0xFFFFFFFF80000000, 0x7FFFFFFF

    def __init__(self, seed):
        self.mt = [0] * self.NN
        self.mt[0] = seed & MASK64
        for i in range(1, self.NN):
            prev = self.mt[i - 1]
            self.mt[i] = (6364136223846793005 * (prev ^ (prev >> 62)) + i) & MASK64
        self.index = self.NN

    def next(self):
        if self.index >= self.NN:
            mt = self.mt
            for i in range(self.NN):
                x = (mt[i] & self.UM) | (mt[(i + 1) % self.NN] & self.LM)
                xa = x >> 1
                if x & 1:
                    xa ^= self.MATRIX_A
                mt[i] = mt[(i + self.MM) % self.NN] ^ xa
            self.index = 0
        x = self.mt[self.index]
        self.index += 1
        x ^= (x >> 29) & 0x5555555555555555
        x ^= (x << 17) & 0x71D67FFFEDA60000
        x ^= (x << 37) & 0xFFF7EEE000000000
        x ^= x >> 43
        return x & MASK64


def pseudo_random(name, user, low, high, count):
    digest = hashlib.sha256(name.encode() + struct.pack('<I', user)).digest()
    w0, w1 = struct.unpack('>II', digest[:8])
    mt = MT19937_64(w0 + (w1 << 32))
    total = 0.0
    for _ in range(count):
        bits = (mt.next() & 0x000FFFFFFFFFFFFF) | 0x3FF0000000000000
        u = struct.unpack('<d', struct.pack('<Q', bits))[0] - 1.0
        total += low + (high - low) * u
    return total / count


def as_float32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


def float32_bits(x):
    return struct.unpack('<I', struct.pack('<f', x))[0]


def double_bits(x):
    return struct.unpack('<Q', struct.pack('<d', x))[0]


def split_list(inner, quote):
    # Separator ",", quotes toggle and stay, empty pieces dropped, a quoted piece unwrapped.
    tokens, start, quoted = [], 0, False
    for i, c in enumerate(inner):
        if c == quote:
            quoted = not quoted
        elif c == ',' and not quoted:
            if i > start:
                tokens.append(inner[start:i])
            start = i + 1
    if len(inner) > start:
        tokens.append(inner[start:])
    return [t[1:-1] if len(t) >= 2 and t[0] == quote and t[-1] == quote else t for t in tokens]


NAMES = ['BannerID', 'DialogType', 'Campaign2ID', 'PlungerHelperAppaerTimer', 'x']
USERS = [0, 1, 0xFFFFFFFF]
INT_RANGES = [(1, 10, 1), (-50, 50, 3), (0, 1000000, 100), (5, 5, 3)]
FLOAT_RANGES = [(0.5, 2.5, 4), (-1.0, 1.0, 1), (0.25, 100.0, 10)]
LISTS = ["a,b,c", "'x,y',z,w,v", "solo", "p,,q"]


def rows():
    for name in NAMES:
        for user in USERS:
            yield ('F', name, user, '0,1,7', '0x%016x' % double_bits(pseudo_random(name, user, 0.0, 1.0, 7)))
            for low, high, count in INT_RANGES:
                r = pseudo_random(name, user, float(low), float(high), count)
                yield ('I', name, user, '$RandomRange(%d,%d,%d)' % (low, high, count), '%d' % math.trunc(r + 0.5))
            for low, high, count in FLOAT_RANGES:
                r = as_float32(pseudo_random(name, user, low, high, count))
                rule = '$RandomRange(%s,%s,%d)' % (repr(low), repr(high), count)
                yield ('R', name, user, rule, '0x%08x' % float32_bits(r))
            for inner in LISTS:
                tokens = split_list(inner, "'")
                r = pseudo_random(name, user, 0.0, float(len(tokens) - 1), 1)
                yield ('S', name, user, '$RandomList(%s)' % inner, tokens[math.trunc(r + 0.5)])


def main():
    print('// Written by tests/corpus/telemetry_vectors.py; do not edit.')
    print('// kind (F mean of 7 draws in [0, 1) as double bits, I integer, R float bits, S text),')
    print('// parameter name, user number, rule (F: low,high,count), expected value.')
    for kind, name, user, rule, expected in rows():
        print('{"%s", "%s", 0x%08Xu, "%s", "%s"},' % (kind, name, user, rule.replace('"', '\\"'), expected))


if __name__ == '__main__':
    main()
