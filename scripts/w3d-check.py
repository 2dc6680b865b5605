#!/usr/bin/env python3
"""Reads W3D files back with a decoder of its own and reports what is wrong.

A second reader of the files w3dconv writes, written apart from the writer and
from the tests' reader (tests/support/reader), so that a misreading the two
C++ sides share cannot pass unseen: every block's fields are decoded in order
(the arithmetic-coded ones too), the file-size word, the block sizes and the
padding are checked, and the progressive meshes are rebuilt vertex by vertex
and face by face.

    scripts/w3d-check.py [-v] FILE.w3d...
    scripts/w3d-check.py [-v] --convert path/to/w3dconv SCENE...

With --convert each scene is first converted into a temporary folder. -v
prints every block. The exit status is 1 when any file has a problem.
"""
import math
import os
import struct
import subprocess
import sys
import tempfile

REVERSED = [int('{:08b}'.format(i)[::-1], 2) for i in range(256)]
RESCALE_LIMIT = 8191


def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


class Histogram:
    """The counts of one adaptive context; symbol 0 is the escape."""

    def __init__(self):
        self.counts = {0: 1}
        self.total = 1

    def find(self, target):
        cum = 0
        for symbol in sorted(self.counts):
            if cum <= target < cum + self.counts[symbol]:
                return symbol, cum
            cum += self.counts[symbol]
        return 0, 0

    def add(self, symbol):
        if symbol > 65535:
            return
        if self.total >= RESCALE_LIMIT:
            for s in self.counts:
                self.counts[s] >>= 1
            self.counts[0] += 1
            self.total = sum(self.counts.values())
        self.counts[symbol] = self.counts.get(symbol, 0) + 1
        self.total += 1


class Payload:
    """One block's payload: plain values and arithmetic-coded ones, in order."""

    def __init__(self, data):
        self.data = data
        self.pos = 0  # in bits
        self.high, self.low, self.pending = 0xFFFF, 0, 0
        self.contexts = {}

    def bit(self, p):
        i = p >> 3
        return (self.data[i] >> (p & 7)) & 1 if i < len(self.data) else 0

    def idle(self):
        return self.high == 0xFFFF and self.low == 0 and self.pending == 0

    def _code(self):
        code = self.bit(self.pos)
        p = self.pos + 1 + self.pending
        for k in range(15):
            code = (code << 1) | self.bit(p + k)
        return code

    def _narrow(self, cum, count, total):
        span = self.high - self.low + 1
        self.high = (cum + count) * span // total + self.low - 1
        self.low = self.low + cum * span // total
        shifted = 0
        while (self.low & 0x8000) == (self.high & 0x8000):
            self.high = ((self.high & 0x7FFF) << 1) | 1
            self.low = (self.low & 0x7FFF) << 1
            shifted += 1
        if shifted:
            shifted += self.pending
            self.pending = 0
        while (self.high & 0x4000) == 0 and (self.low & 0x4000) != 0:
            self.high = ((self.high & 0x7FFF) << 1) | 0x8001
            self.low = (self.low & 0x3FFF) << 1
            self.pending += 1
        self.pos += shifted

    def _target(self, total):
        return ((self._code() - self.low + 1) * total - 1) // (self.high - self.low + 1)

    def _static(self, symbols):
        symbol = self._target(symbols)
        self._narrow(symbol, 1, symbols)
        return symbol

    def _adaptive(self, context):
        histogram = self.contexts.setdefault(context, Histogram())
        symbol, cum = histogram.find(self._target(histogram.total))
        self._narrow(cum, histogram.counts[symbol], histogram.total)
        histogram.add(symbol)
        return symbol

    def u8(self):
        if not self.idle():
            return REVERSED[self._static(256)]
        value = sum(self.bit(self.pos + k) << k for k in range(8))
        self.pos += 8
        return value

    def raw(self, count):
        return sum(self.u8() << (8 * k) for k in range(count))

    def u16(self):
        return self.raw(2)

    def u32(self):
        return self.raw(4)

    def i32(self):
        value = self.u32()
        return value - (1 << 32) if value & 0x80000000 else value

    def f32(self):
        return struct.unpack('<f', struct.pack('<I', self.u32()))[0]

    def f32s(self, count):
        return [self.f32() for _ in range(count)]

    def string(self):
        count = self.u16()
        return bytes(self.u8() for _ in range(count)).decode('utf-8', 'replace')

    def coded(self, context, count):
        if context == 0 or context >= 17407:
            return self.raw(count)
        if context <= 1024:
            symbol = self._adaptive(context)
            if symbol:
                return symbol - 1
            value = self.raw(count)
            self.contexts[context].add((value + 1) & 0xFFFFFFFF)
            return value
        symbol = self._static(context - 1024)
        return symbol - 1 if symbol else self.raw(count)

    def cu8(self, context):
        return self.coded(context, 1)

    def cu32(self, context):
        return self.coded(context, 4)

    def leftover(self):
        """What follows the last field: a problem text, or None."""
        end = len(self.data) * 8
        # The block is cut to whole bytes after a 4-bit alignment, so up to
        # four zero bits of a coded block may lie beyond it.
        if self.pos > end + 4:
            return 'fields run %d bits past the block' % (self.pos - end)
        if any(self.bit(p) for p in range(self.pos, end)):
            return 'bits left over after the last field'
        if self.idle() and end - self.pos >= 8:
            return '%d bytes left over after the last field' % ((end - self.pos) // 8)
        return None


class Model:
    """What the declaration of a model resource announces, and its rebuilt meshes."""

    def __init__(self, flags, meshes, quanta, resolutions):
        self.flags, self.meshes, self.quanta, self.resolutions = flags, meshes, quanta, resolutions
        self.sync = [[] for _ in meshes]
        self.resolution = 0
        self.chunks = 0
        self.cursor = [0] * len(meshes)
        self.vertices = [[] for _ in meshes]
        self.faces = [[] for _ in meshes]


CHUNK_LIMITS = [255, 255, 511, 1023, 2047]
BLOCK_NAMES = {
    0x00584649: 'file header', 0xFFFFFF01: 'priority update', 0xFFFFFF02: 'file language',
    0xFFFFFF10: 'material', 0xFFFFFF20: 'texture declaration', 0xFFFFFF21: 'texture continuation',
    0xFFFFFF36: 'lit-texture shader', 0xFFFFFF45: 'CLOD declaration', 0xFFFFFF47: 'CLOD mesh index',
    0xFFFFFF48: 'CLOD update records', 0xFFFFFF49: 'CLOD progressive geometry', 0xFFFFFF4B: 'skeleton',
    0xFFFFFF50: 'light resource', 0xFFFFFF67: 'motion', 0xFFFFFF70: 'group node', 0xFFFFFF71: 'light node',
    0xFFFFFF72: 'model node', 0xFFFFFF74: 'view node', 0xFFFFFF96: 'skeleton parameter',
}


class FileCheck:
    def __init__(self, verbose):
        self.verbose = verbose
        self.problems = []
        self.models = {}
        self.priority = None

    def problem(self, text):
        self.problems.append(text)
        if self.verbose:
            print('    !! ' + text)

    def say(self, *parts):
        if self.verbose:
            print('   ', *parts)

    # -- plain blocks ------------------------------------------------------

    def node_head(self, p):
        name, parent, properties = p.string(), p.string(), p.string()
        self.say('node %r parent %r properties %r matrix %s' % (name, parent, properties, p.f32s(16)))

    # Blocks read by a method of their own, by type.
    READERS = {0xFFFFFF36: 'lit_texture', 0xFFFFFF21: 'texture_part', 0xFFFFFF96: 'skeleton_parameter',
               0xFFFFFF67: 'motion', 0xFFFFFF45: 'declaration', 0xFFFFFF47: 'mesh_index',
               0xFFFFFF48: 'update_records', 0xFFFFFF49: 'geometry', 0xFFFFFF4B: 'skeleton'}

    def block(self, kind, p):
        if kind == 0xFFFFFF01:
            self.priority = p.u32()
            self.say('priority', self.priority)
        elif kind == 0xFFFFFF02:
            self.say('platform', p.u8(), 'language 0x%04x' % p.u16())
        elif kind == 0xFFFFFF10:
            name, attributes = p.string(), p.u32()
            values = []
            for bit, count in ((1, 4), (2, 4), (4, 4), (8, 4), (0x10, 1), (0x20, 1), (0x40, 1), (0x80, 1)):
                if attributes & bit:
                    values.append(p.f32s(count))
            self.say('material %r attributes 0x%x' % (name, attributes), values)
        elif kind == 0xFFFFFF50:
            self.say('light %r type %d attributes %d colour %s attenuation %s spot %s last %s' % (
                p.string(), p.u8(), p.u8(), p.f32s(3), p.f32s(3), p.f32(), p.f32()))
        elif kind in (0xFFFFFF70, 0xFFFFFF71, 0xFFFFFF72, 0xFFFFFF74):
            self.node_head(p)
            if kind == 0xFFFFFF71:
                self.say('light resource %r' % p.string())
            elif kind == 0xFFFFFF72:
                self.say('resource %r style %r visibility %d shader %r' % (p.string(), p.string(), p.u32(), p.string()))
            elif kind == 0xFFFFFF74:
                self.view(p)
        elif kind == 0xFFFFFF20:
            self.say('texture %r kind %d width %d height %d format %d' % (p.string(), p.u8(), p.u32(), p.u32(), p.u8()))
        elif kind in self.READERS:
            getattr(self, self.READERS[kind])(p)
        else:
            self.problem('a block of type 0x%08x that w3dconv does not write' % kind)
            return
        left = p.leftover()
        if left:
            self.problem('%s: %s' % (BLOCK_NAMES[kind], left))

    def view(self, p):
        self.say('flags 0x%x near %s far %s field of view %s offset %s size %s' % (
            p.u32(), p.f32(), p.f32(), p.f32(), p.f32s(2), p.f32s(2)))
        self.say('clear 0x%x colour %s accumulator %s depth %s stencil %d' % (
            p.u32(), p.f32s(4), p.f32s(4), p.f32(), p.i32()))
        self.say('root %r next %r second %r height %s fog %s near %s far %s' % (
            p.string(), p.string(), p.string(), p.f32(), p.f32s(4), p.f32(), p.f32()))

    def lit_texture(self, p):
        name, channels, flags = p.string(), p.u32(), p.u32()
        self.say('shader %r channels 0x%x flags 0x%x' % (name, channels, flags))
        if channels & 1:
            self.say('material %r' % p.string())
        for layer in range(8):
            if channels & (1 << (16 + layer)):
                self.say('layer %d texture %r intensity %s blend %d source %d constant %s mode %d' % (
                    layer, p.string(), p.f32(), p.u8(), p.u8(), p.f32(), p.u8()),
                    'transforms', p.f32s(16), p.f32s(16), 'word', p.u8())

    def texture_part(self, p):
        name, kind = p.string(), p.u8()
        fields = [p.u32(), p.u32()] if kind in (2, 3, 4, 5) else []
        if kind == 3:
            fields.append(p.u32())
        data = p.data[p.pos // 8:]
        p.pos = len(p.data) * 8
        self.say('texture part %r kind %d %s, %d bytes' % (name, kind, fields, len(data)))
        if kind == 1 and data[:2] != b'\xff\xd8':
            self.problem('texture part %r: no JPEG stream' % name)
        if kind == 3 and fields[2] != len(data):
            self.problem('texture part %r: size %d for %d bytes' % (name, fields[2], len(data)))
        if kind not in (1, 2, 3, 4, 5):
            self.problem('texture part %r of kind %d' % (name, kind))

    def skeleton_parameter(self, p):
        name, flags, rate, count = p.string(), p.u8(), p.f32(), p.u32()
        motions = [(p.string(), p.u8(), p.f32(), p.f32()) for _ in range(count)]
        self.say('player %r flags 0x%x rate %s motions %s blend %s mask %d bits %d' % (
            name, flags, rate, motions, p.f32(), p.u32(), p.u32()))

    # -- coded blocks ------------------------------------------------------

    def motion(self, p):
        name, tracks, time_step, rotation_step = p.string(), p.u32(), p.f32(), p.f32()
        self.say('motion %r tracks %d steps %s %s' % (name, tracks, time_step, rotation_step))
        for _ in range(tracks):
            track, keys, position_step, scale_step = p.string(), p.u32(), p.f32(), p.f32()
            self.say('track %r keys %d steps %s %s' % (track, keys, position_step, scale_step))
            for j in range(keys):
                if j == 0:
                    self.say('key 0', p.f32(), p.f32s(3), p.f32s(4), p.f32s(3))
                    continue
                time = p.f32() if j == keys - 1 else (p.cu8(1), p.cu32(2))
                parts = [(p.cu8(c), [p.cu32(c + 1) for _ in range(3)]) for c in (3, 5, 7)]
                self.say('key %d' % j, time, parts)
        if p.u32() != 0:
            self.problem('motion %r: no closing zero' % name)

    def declaration(self, p):
        name, flags, count = p.string(), p.u32(), p.u32()
        meshes = []
        for _ in range(count):
            meshes.append(dict(vertices=p.u32(), faces=p.u32(), updates=p.u32(), changes=p.u32(), volume=p.f32(),
                               attributes=p.u32()))
        styles = [(p.string(), [p.string() for _ in range(count)]) for _ in range(p.u32())]
        sphere, bias, quanta, resolutions = p.f32s(4), p.f32(), p.f32s(5), p.u32()
        self.say('model %r flags %d meshes %s' % (name, flags, meshes))
        self.say('styles %s sphere %s bias %s quanta %s resolutions %d' % (styles, sphere, bias, quanta, resolutions))
        if flags & ~6:
            self.problem('model %r: flags %d' % (name, flags))
        if any(m['attributes'] & ~0xF3 for m in meshes):
            self.problem('model %r: colour bits in the mesh attributes' % name)
        self.models[name] = Model(flags, meshes, quanta, resolutions)

    def model_of(self, name):
        model = self.models.get(name)
        if model is None:
            self.problem('model %r used before its declaration' % name)
        return model

    def mesh_index(self, p):
        name = p.string()
        model = self.model_of(name)
        if model is None:
            return
        for m, mesh in enumerate(model.meshes):
            at = 0
            for _ in range(mesh['changes']):
                at += p.cu32(1)
                model.sync[m].append(at)
            if model.sync[m] != sorted(model.sync[m]) or any(not 1 <= s <= model.resolutions for s in model.sync[m]):
                self.problem('model %r: the resolutions of mesh %d do not rise within 1 to %d' % (
                    name, m, model.resolutions))
        self.say('model %r resolutions per change' % name, [s[:16] for s in model.sync])
        if p.u32() != 0:
            self.problem('model %r: the mesh index has no closing zero' % name)

    def update_records(self, p):
        name = p.string()
        model = self.model_of(name)
        steps = p.u32()
        records = 0
        for _ in range(steps):
            count = p.cu32(1)
            for _ in range(count):
                p.cu32(2), p.u32(), p.cu32(3), p.cu32(4), p.u32(), p.cu32(5)
            records += count
        self.say('model %r update records: %d steps, %d records' % (name, steps, records))
        if p.u32() != 0:
            self.problem('model %r: the update records have no closing zero' % name)
        if model is not None and steps != model.resolutions:
            self.problem('model %r: update records for %d of %d steps' % (name, steps, model.resolutions))

    def geometry(self, p):
        name = p.string()
        model = self.model_of(name)
        if model is None:
            return
        steps = p.u32()
        limit = CHUNK_LIMITS[min(model.chunks, 4)]
        model.chunks += 1
        if self.priority != 256 * model.chunks:
            self.problem('model %r: chunk %d at priority %s' % (name, model.chunks, self.priority))
        if steps != min(model.resolutions - model.resolution, limit):
            self.problem('model %r: chunk %d holds %d steps' % (name, model.chunks, steps))
        for _ in range(steps):
            model.resolution += 1
            for m, mesh in enumerate(model.meshes):
                at = model.cursor[m]
                if at < mesh['changes'] and model.sync[m][at] <= model.resolution:
                    model.cursor[m] += 1
                    self.mesh_change(p, name, model, m)
        if p.u32() != 0:
            self.problem('model %r: chunk %d has no closing zero' % (name, model.chunks))
        self.say('model %r chunk %d: %d steps, now at %d' % (name, model.chunks, steps, model.resolution))
        if model.resolution >= model.resolutions:
            for m, mesh in enumerate(model.meshes):
                got = (len(model.vertices[m]), len(model.faces[m]))
                if got != (mesh['vertices'], mesh['faces']):
                    self.problem('model %r mesh %d ends with %d vertices and %d faces of %d and %d' % (
                        name, m, got[0], got[1], mesh['vertices'], mesh['faces']))
                self.check_faces(name, m, model)

    def check_faces(self, name, m, model):
        vertices, faces = model.vertices[m], model.faces[m]
        turned = 0
        for face in faces:
            if len(set(face)) < 3 or any(c >= len(vertices) for c in face):
                self.problem('model %r mesh %d: a face with corners %s' % (name, m, face))
                return
            a, b, c = (vertices[i]['position'] for i in face)
            if a is None or vertices[face[0]]['normal'] is None:
                continue
            u = [b[i] - a[i] for i in range(3)]
            v = [c[i] - a[i] for i in range(3)]
            n = [u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]]
            if sum(sum(vertices[i]['normal'][k] for i in face) * n[k] for k in range(3)) < 0:
                turned += 1
        self.say('model %r mesh %d: %d faces, %d turned against their normals' % (name, m, len(faces), turned))

    def mesh_change(self, p, name, model, m):
        vertices, faces = model.vertices[m], model.faces[m]
        new_vertices, updates, new_faces, touched = p.cu32(1), p.cu32(3), p.cu32(2), p.cu32(4)
        first_vertex, first_face = len(vertices), len(faces)
        d = []
        for k in range(touched):
            d.append(p.cu32(first_face + 1024) if k == 0 else d[-1] + p.cu32(first_face - d[-1] + 1024))
        if d != sorted(set(d)) or any(f >= first_face for f in d):
            self.problem('model %r mesh %d: touched faces %s of %d' % (name, m, d, first_face))
            raise ValueError('unreadable change')
        attributes = model.meshes[m]['attributes']
        q = model.quanta

        def corner(code, k, part):
            return vertices[faces[d[k]][code]][part]

        for _ in range(new_vertices):
            vertex = dict(position=None, normal=None, texture=[], weights=[])
            if attributes & 1:
                code = p.cu8(6)
                k = p.cu32(5) if code != 4 else 0
                signs, magnitudes = p.cu8(7), [p.cu32(8) for _ in range(3)]
                if (code == 4) != (touched == 0):
                    self.problem('model %r: position predicted by corner code %d of %d faces' % (name, code, touched))
                base = corner(code, k, 'position') if code != 4 else (0.0, 0.0, 0.0)
                vertex['position'] = tuple(
                    f32(base[i] - magnitudes[i] * q[0] if signs >> i & 1 else base[i] + magnitudes[i] * q[0])
                    for i in range(3))
            if attributes & 2:
                code = p.cu8(10)
                k = p.cu32(9) if code != 4 else 0
                base = corner(code, k, 'normal') if code != 4 else (0.0, 0.0, 1.0)
                vertex['normal'] = self.normal(p, base, q)
            for _ in range((attributes >> 4) & 15):
                code = p.cu8(14)
                k = p.cu32(15) if code != 4 else 0
                signs, magnitudes = p.cu8(16), [p.cu32(17), p.cu32(17)]
                base = corner(code, k, 'texture')[0] if code != 4 else (0.5, 0.5)
                vertex['texture'].append(tuple(
                    f32(base[i] - magnitudes[i] * q[1] if signs >> i & 1 else base[i] + magnitudes[i] * q[1])
                    for i in range(2)))
            for i in range(p.cu32(18)):
                vertex['weights'].append((p.cu32(19), p.cu32(20) * q[4] if i else None))
            vertices.append(vertex)

        moves = []
        for _ in range(updates):
            place, turned_corner, new = p.cu32(21), p.cu8(22), p.cu32(23)
            up = p.u32() if new == 0 else first_vertex + new - 1
            code = p.cu8(24)
            down = p.u32() if code == 3 else None
            if place >= touched or turned_corner > 2 or code > 3 or new > new_vertices:
                self.problem('model %r mesh %d: a face update out of range' % (name, m))
                raise ValueError('unreadable change')
            face = faces[d[place]]
            if down is None:
                down = face[code]
            if face[turned_corner] != down:
                self.problem('model %r mesh %d: face %d corner %d holds %d, not %d' % (
                    name, m, d[place], turned_corner, face[turned_corner], down))
            moves.append((d[place], turned_corner, up))

        adjacency = model.flags & 2
        for f in range(new_faces):
            corners = []
            for _ in range(3):
                code = p.cu8(25)
                if code == 1:
                    corners.append(first_vertex + p.cu32(26))
                elif code in (2, 3, 4):
                    k, difference = p.cu32(27), p.cu32(28)
                    corners.append(faces[d[k]][code - 2] + difference)
                elif code == 0:
                    corners.append(p.u32())
                else:
                    self.problem('model %r mesh %d: corner code %d' % (name, m, code))
                    raise ValueError('unreadable change')
            faces.append(corners)
            if adjacency:
                p.cu8(29), p.cu8(30), p.cu8(30), p.cu8(30)
                for _ in range(3):
                    self.neighbour(p, name, first_face + f, touched)
        for face, turned_corner, up in moves:
            faces[face][turned_corner] = up

    def neighbour(self, p, name, current, touched):
        code = p.cu8(31)
        if code <= 2:
            p.cu32(34), p.cu32(35)
        elif code == 5:
            p.cu32(32), p.cu32(33)
        elif code == 4:
            p.cu32(32), p.cu32(current + 1024)
        elif code >= 6 and code - 6 < touched:
            p.cu32(32), p.cu32(36)
        else:
            self.problem('model %r: neighbour code %d' % (name, code))
            raise ValueError('unreadable change')

    @staticmethod
    def normal(p, base, q):
        signs, a = p.cu8(11), p.cu32(12)
        w = min(f32(a * q[2]), 1.0)
        s = math.sqrt((1 - w) * (1 + w))
        b = p.cu32(1025 + int(math.acos(0) * (1 / q[2]) * s + 0.5))
        u = v = 0.0
        if abs(w) < 1:
            angle = b * q[3] / s
            u, v = f32(s * math.cos(angle)), s * math.sin(angle)
        u, v, w = (-u if signs & 1 else u), (-v if signs & 2 else v), (-w if signs & 4 else w)
        px, py, pz = base
        if abs(pz) < 1:
            s2 = math.sqrt(1 - pz * pz)
            c1, c2, c3, c4, c5 = f32(pz * px / s2), f32(-py / s2), f32(pz * py / s2), f32(px / s2), f32(-s2)
            x, y, z = f32((u * c1 + w * px) + c2 * v), f32((w * py + u * c3) + c4 * v), f32(w * pz + u * c5)
        else:
            x, y, z = f32(u), f32(v), f32(w)
        g = 1 / math.sqrt((x * x + z * z) + y * y)
        return f32(g * x), f32(g * y), f32(g * z)

    def skeleton(self, p):
        name, bones = p.string(), p.u32()
        self.say('skeleton %r bones %d' % (name, bones))
        for _ in range(bones):
            bone, parent, length, displacement, rotation, flags = p.string(), p.i32(), p.f32(), p.f32s(3), p.f32s(4), p.u32()
            options = []
            if flags & 0x40:
                options.append((p.u32(), p.f32()))
            if flags & 0x80:
                options.append(p.f32s(8))
            for axis in range(3):
                if flags >> axis & 1 and flags >> (axis + 3) & 1:
                    options.append(p.f32s(2))
            self.say('bone %r parent %d length %s at %s turned %s flags 0x%x' % (
                bone, parent, length, displacement, rotation, flags), options)
        model = self.models.get(name)
        counts = [p.u32() for _ in (model.meshes if model else [])]
        self.say('weights per mesh', counts)

    # -- the file ----------------------------------------------------------

    def run(self, path):
        data = open(path, 'rb').read()
        offset = 0
        while offset < len(data):
            if offset + 8 > len(data):
                self.problem('a block head cut off at %d' % offset)
                break
            kind, size = struct.unpack_from('<II', data, offset)
            end = offset + 8 + size
            padding = (-size) & 3
            self.say('@%d %s (0x%08x), %d bytes' % (offset, BLOCK_NAMES.get(kind, '?'), kind, size))
            if end + padding > len(data):
                self.problem('the block at %d runs past the file' % offset)
                break
            if any(data[end:end + padding]):
                self.problem('the padding after the block at %d is not zero' % offset)
            payload = data[offset + 8:end]
            if offset == 0:
                self.header(kind, payload, len(data))
            else:
                try:
                    self.block(kind, Payload(payload))
                except (ValueError, KeyError, IndexError, TypeError) as error:
                    self.problem('the %s block at %d cannot be read: %s' % (BLOCK_NAMES.get(kind, '?'), offset, error))
            offset = end + padding

    def header(self, kind, payload, file_size):
        if kind != 0x00584649 or len(payload) != 8:
            self.problem('the file does not begin with its header block')
            return
        version, size = struct.unpack('<II', payload)
        self.say('version %d, size %d' % (version, size))
        if version != 17:
            self.problem('header version %d' % version)
        if size != file_size:
            self.problem('the header gives %d bytes for a file of %d' % (size, file_size))


def main(arguments):
    verbose = '-v' in arguments
    arguments = [a for a in arguments if a != '-v']
    files = arguments
    folder = None
    failed = False
    if arguments[:1] == ['--convert']:
        program, scenes = arguments[1], arguments[2:]
        folder = tempfile.TemporaryDirectory()
        files = []
        for scene in scenes:
            output = os.path.join(folder.name, os.path.basename(scene) + '.w3d')
            run = subprocess.run([program, os.path.abspath(scene), output], capture_output=True, text=True)
            if run.returncode != 0:
                print('%s: w3dconv failed (%d)\n%s%s' % (scene, run.returncode, run.stdout, run.stderr))
                failed = True
            else:
                files.append(output)
    if not files and not failed:
        print(__doc__.strip())
        return 2
    for path in files:
        check = FileCheck(verbose)
        if verbose:
            print(path)
        check.run(path)
        print('%s: %s' % (os.path.basename(path), '%d problems' % len(check.problems) if check.problems else 'fine'))
        for text in check.problems if not verbose else []:
            print('    ' + text)
        failed = failed or bool(check.problems)
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
