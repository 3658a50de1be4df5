#!/usr/bin/env python3
"""Writes the sheet-tour example: its pictures, drawing, model, procedural definitions, soundtrack
and project file. Everything is made here from code; run it again to rebuild the committed files."""

import json
import math
import os
import struct
import wave
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.join(HERE, "assets")
TICKS = 6000
SCENE_SECONDS = 3.0


def write(path, data, mode="w"):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, mode) as f:
        f.write(data)


def png(path, width, height, pixel):
    """An 8-bit RGBA PNG; pixel(x, y) gives (r, g, b, a)."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    write(path, data, "wb")


def sun_picture(x, y):
    """Black ink on white: a sun with rays, to be traced into outlines."""
    cx, cy = 64.0, 64.0
    dx, dy = x - cx, y - cy
    r = math.hypot(dx, dy)
    angle = math.atan2(dy, dx)
    ring = 26.0 <= r <= 32.0
    ray = 38.0 <= r <= 58.0 and abs(math.sin(angle * 6.0)) < 0.12
    eye = math.hypot(x - 55, y - 57) < 3.5 or math.hypot(x - 73, y - 57) < 3.5
    smile = 10.0 <= math.hypot(dx, dy - 2) <= 13.0 and dy > 6
    ink = ring or ray or eye or smile
    return (20, 20, 24, 255) if ink else (255, 255, 255, 255)


def hand_picture(x, y):
    """A cartoon hand holding a pencil. The pencil's tip is where the program expects it in a hand
    picture: 41 % of the width right of the centre and 24 % of the height above it, the pixel (102, 29)."""
    # Pencil: from the tip down and to the left into the palm, sharpened to a point at the tip.
    tx, ty = 102.0, 29.0
    ux, uy = -0.8, 0.6
    t = (x + 0.5 - tx) * ux + (y + 0.5 - ty) * uy
    d = abs((x + 0.5 - tx) * -uy + (y + 0.5 - ty) * ux)
    if 0 <= t <= 72 and d <= min(4.0, 0.4 * t + 0.5):
        if t < 10:
            return (60, 50, 40, 255)  # graphite and wood
        return (214, 170, 60, 255)
    # Palm and fingers: soft blobs around the pencil's far half.
    blobs = [(46, 76, 26), (70, 64, 11), (62, 52, 10), (30, 56, 12), (72, 90, 13)]
    for bx, by, br in blobs:
        if math.hypot(x - bx, y - by) <= br:
            edge = math.hypot(x - bx, y - by) > br - 2.0
            return (90, 70, 60, 255) if edge else (240, 205, 180, 255)
    return (0, 0, 0, 0)


def svg_drawing():
    """A house with a door, a window and smoke, in plain paths."""
    return """<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 200 200" width="200" height="200">
  <g fill="none" stroke="#222" stroke-width="3" stroke-linejoin="round">
    <path d="M 40 100 L 100 45 L 160 100 Z"/>
    <rect x="52" y="100" width="96" height="70"/>
    <rect x="66" y="122" width="26" height="48"/>
    <rect x="108" y="118" width="28" height="24"/>
    <path d="M 122 118 L 122 142 M 108 130 L 136 130"/>
    <path d="M 130 62 L 130 40 L 142 40 L 142 73"/>
    <path d="M 136 34 C 128 26, 146 20, 138 12 C 132 6, 150 2, 146 -6"/>
  </g>
</svg>
"""


def obj_model():
    """A little house: a box with a pitched roof, its faces in two materials."""
    vertices = [
        (-1, 0, -1), (1, 0, -1), (1, 0, 1), (-1, 0, 1),
        (-1, 1.2, -1), (1, 1.2, -1), (1, 1.2, 1), (-1, 1.2, 1),
        (0, 2.0, -1), (0, 2.0, 1),
    ]
    walls = [(1, 2, 6, 5), (2, 3, 7, 6), (3, 4, 8, 7), (4, 1, 5, 8), (4, 3, 2, 1)]
    gables = [(5, 6, 9), (7, 8, 10)]
    roof = [(6, 7, 10, 9), (8, 5, 9, 10)]
    lines = ["# A little house for the sheet-tour example", "mtllib house.mtl", "o House"]
    lines += ["v %g %g %g" % v for v in vertices]
    lines.append("usemtl Walls")
    lines += ["f " + " ".join(str(i) for i in face) for face in walls + gables]
    lines.append("usemtl Roof")
    lines += ["f " + " ".join(str(i) for i in face) for face in roof]
    return "\n".join(lines) + "\n"


MTL = """# Materials of the little house
newmtl Walls
Kd 0.93 0.88 0.78
newmtl Roof
Kd 0.72 0.30 0.22
"""


def soundtrack(path, seconds):
    """A soft plucked tune: a pentatonic melody over a low drone, mono 16-bit at 11025 Hz."""
    rate = 11025
    notes = [0, 2, 4, 7, 9, 7, 4, 2, 0, 4, 7, 12]
    beat = seconds / len(notes)
    frames = bytearray()
    for i in range(int(rate * seconds)):
        t = i / rate
        n = min(int(t / beat), len(notes) - 1)
        local = t - n * beat
        freq = 330.0 * 2.0 ** (notes[n] / 12.0)
        pluck = math.sin(2 * math.pi * freq * t) * math.exp(-3.0 * local)
        drone = 0.25 * math.sin(2 * math.pi * 110.0 * t)
        fade = min(1.0, t / 0.05, (seconds - t) / 0.3)
        value = int(max(-1.0, min(1.0, 0.45 * (pluck + drone) * fade)) * 32767)
        frames.extend(struct.pack("<h", value))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(bytes(frames))


def transform(position=(0, 0, 0), rotation=(0, 0, 0), scale=(1, 1, 1)):
    return {"position": list(position), "rotation": list(rotation), "scale": list(scale)}


def keyframe(tick, value):
    return {"timeTick": tick, "value": list(value) + [0.0] * (4 - len(value)),
            "inInterpolation": "cubic", "outInterpolation": "cubic", "tangentMode": "auto"}


def placed(object_id, name, asset_id, position, scale, start, duration, fill="after_edges"):
    return {"id": object_id, "name": name, "assetId": asset_id, "enabled": True,
            "transform": transform(position, (0, 0, 0), (scale, scale, scale)),
            "draw": {"start": start, "duration": duration, "fillMode": fill},
            "drawOverrides": ["start", "duration", "fill_mode"]}


def camera_move(track_id, start_pos, end_pos, start_zoom, end_zoom):
    end = int(SCENE_SECONDS * TICKS)
    return [
        {"id": track_id + "-position", "target": "camera", "property": "position", "enabled": True,
         "keyframes": [keyframe(0, start_pos), keyframe(end, end_pos)]},
        {"id": track_id + "-zoom", "target": "camera", "property": "zoom", "enabled": True,
         "keyframes": [keyframe(0, (start_zoom,)), keyframe(end, (end_zoom,))]},
    ]


def scene(scene_id, name, objects, tracks, content_tracks):
    return {
        "id": scene_id, "name": name, "enabled": True, "duration": SCENE_SECONDS,
        "content": {
            "hand": {"handAssetId": "asset-hand", "visible": True, "enabled": True,
                     "motionMode": "follow_drawing", "transform": transform(scale=(0.5, 0.5, 1))},
            "camera": {"mode": "keyframed", "position": [0, 0, 0], "zoom": 1.0, "enabled": True},
            "tracks": content_tracks,
        },
        "objects": objects, "tracks": tracks, "visualLayers": [],
    }


def project():
    asset = lambda i, n, kind, source, **extra: dict({"id": i, "name": n, "type": kind, "source": source,
                                                      "enabled": True}, **extra)
    assets = [
        asset("asset-house-drawing", "House drawing", "svg", "assets/house.svg"),
        asset("asset-house-model", "House model", "obj", "assets/house.obj"),
        asset("asset-sun", "Sun", "raster", "assets/sun.png"),
        asset("asset-hand", "Hand", "raster", "assets/hand.png"),
        asset("asset-tree", "Tree", "procedural", "assets/tree.kavro-proc.json", generatorId="tree"),
        asset("asset-title", "Title", "procedural", "assets/title.kavro-proc.json", generatorId="text"),
        asset("asset-ending", "Ending", "procedural", "assets/ending.kavro-proc.json", generatorId="text"),
        asset("asset-tune", "Tune", "wav", "assets/tune.wav"),
    ]
    end = int(SCENE_SECONDS * TICKS)
    spin = {"id": "track-house-spin", "objectId": "object-house", "property": "rotation", "enabled": True,
            "keyframes": [keyframe(0, (0.2, -0.6, 0)), keyframe(end, (0.2, 0.9, 0))]}
    scenes = [
        scene("scene-drawing", "Drawing", [
            placed("object-title", "Title", "asset-title", (0, 0.7, 0), 0.3, 0.0, 1.0),
            placed("object-house-drawing", "House drawing", "asset-house-drawing", (0, -0.25, 0), 1.4, 0.8, 1.8),
        ], [], camera_move("content_track-drawing", (0.3, -0.2, 0), (0, 0, 0), 1.25, 1.0)),
        scene("scene-model", "Model", [
            placed("object-house", "House", "asset-house-model", (-0.55, -0.1, 0), 0.55, 0.0, 1.6),
            placed("object-sun", "Sun", "asset-sun", (0.8, 0.45, 0), 0.7, 0.6, 1.6, "stroke"),
        ], [spin], camera_move("content_track-model", (0, 0, 0), (0.25, 0.1, 0), 1.0, 1.15)),
        scene("scene-tree", "Tree", [
            placed("object-tree", "Tree", "asset-tree", (0, -1.0, 0), 2.0, 0.0, 1.8),
            placed("object-ending", "Ending", "asset-ending", (0, 0.8, 0), 0.25, 1.4, 1.0),
        ], [], camera_move("content_track-tree", (0, 0.2, 0), (0, -0.1, 0), 1.1, 0.9)),
    ]
    sequence = [{"sceneId": s["id"], "enabled": True, "startTick": i * end, "inTick": 0, "durationTick": end,
                 "speed": 1.0, "durationMode": "custom"} for i, s in enumerate(scenes)]
    return {
        "format": "kavro-demo", "schemaVersion": 11, "projectId": "project-5eed70a2b1c94e3f8a6d2c1b0e9f7a31",
        "name": "Sheet tour",
        "settings": {"width": 1280, "height": 720, "fps": 30, "msaa": "none"},
        "assets": assets, "scenes": scenes, "sequence": sequence, "markers": [],
        "audio": {"assetId": "asset-tune", "enabled": True, "volume": 0.6},
    }


# The generator versions of this build. A definition of an older version is brought up to date and
# rewritten by the first bake, which would leave a fresh clone changed: raise these with the
# generators' versions and run this script again.
GENERATOR_VERSIONS = {"tree": 11, "text": 3}


def definition(generator_id, parameters):
    """A procedural definition file exactly as the program writes it (sorted keys, two-space indent)."""
    document = {
        "dependencies": [],
        "displayName": "",
        "format": 2,
        "generatorId": generator_id,
        "generatorVersion": GENERATOR_VERSIONS[generator_id],
        "overrides": parameters,
        "presetSnapshot": {"parameters": {}, "revision": 0},
        "quality": "final",
        "seed": 0,
    }
    return json.dumps(document, indent=2, sort_keys=True, ensure_ascii=False) + "\n"


def main():
    write(os.path.join(ASSETS, "house.svg"), svg_drawing())
    write(os.path.join(ASSETS, "house.obj"), obj_model())
    write(os.path.join(ASSETS, "house.mtl"), MTL)
    png(os.path.join(ASSETS, "sun.png"), 128, 128, sun_picture)
    png(os.path.join(ASSETS, "hand.png"), 112, 112, hand_picture)
    write(os.path.join(ASSETS, "tree.kavro-proc.json"), definition("tree", {"levels": 3, "seed": 7}))
    write(os.path.join(ASSETS, "title.kavro-proc.json"), definition("text", {"text": "Sheet tour"}))
    write(os.path.join(ASSETS, "ending.kavro-proc.json"), definition("text", {"text": "The end"}))
    soundtrack(os.path.join(ASSETS, "tune.wav"), 3 * SCENE_SECONDS)
    write(os.path.join(HERE, "project.kavro.json"), json.dumps(project(), indent=2) + "\n")


if __name__ == "__main__":
    main()
