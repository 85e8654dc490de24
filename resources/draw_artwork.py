#!/usr/bin/env python3
"""Draws Vantrel's pictures and writes them as PNG files beside this script.

Every picture is pixel art made here, from the character grids and shape
routines below; only the Python standard library is used. The build takes
the committed PNG files and never runs this script.

    python3 resources/draw_artwork.py
"""

import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

CLEAR = (0, 0, 0, 0)
BLACK = (0, 0, 0, 255)


# --- Pictures in memory: rows of (r, g, b, a) -------------------------------

def blank(width, height, colour=CLEAR):
    return [[colour] * width for _ in range(height)]


def size_of(img):
    return len(img[0]), len(img)


def rgb(hex_colour, alpha=255):
    value = int(hex_colour.lstrip("#"), 16)
    return (value >> 16, (value >> 8) & 0xFF, value & 0xFF, alpha)


def from_grid(rows, palette):
    """A picture from text rows, one character a pixel, keyed by palette."""
    width = len(rows[0])
    for number, row in enumerate(rows):
        if len(row) != width:
            raise ValueError(f"grid row {number} is {len(row)} wide, not {width}: {row!r}")
    return [[palette[ch] for ch in row] for row in rows]


def paste(dest, src, left, top):
    for y, row in enumerate(src):
        for x, px in enumerate(row):
            if px[3]:
                dest[top + y][left + x] = px


def scale_nearest(img, factor):
    return [[px for px in row for _ in range(factor)] for row in img for _ in range(factor)]


def resample_box(img, new_width, new_height):
    """Area-average resampling: each target pixel is the exact mean of the
    source area it covers, with colours weighted by alpha."""
    width, height = size_of(img)
    sx = width / new_width
    sy = height / new_height

    def spans(start, step, limit):
        lo, hi = start * step, (start + 1) * step
        out = []
        i = int(lo)
        while i < hi and i < limit:
            cover = min(hi, i + 1) - max(lo, i)
            if cover > 1e-9:
                out.append((i, cover))
            i += 1
        return out

    out = blank(new_width, new_height)
    for ty in range(new_height):
        ys = spans(ty, sy, height)
        for tx in range(new_width):
            xs = spans(tx, sx, width)
            r = g = b = a = area = 0.0
            for y, wy in ys:
                for x, wx in xs:
                    w = wx * wy
                    pr, pg, pb, pa = img[y][x]
                    wa = w * pa
                    r += pr * wa
                    g += pg * wa
                    b += pb * wa
                    a += wa
                    area += w
            if a > 0:
                out[ty][tx] = (round(r / a), round(g / a), round(b / a), round(a / area))
    return out


# --- PNG writing --------------------------------------------------------------

def _chunk(tag, data):
    body = tag + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def _png(width, height, bit_depth, colour_type, scanlines, extra_chunks=()):
    raw = b"".join(b"\x00" + line for line in scanlines)
    header = struct.pack(">IIBBBBB", width, height, bit_depth, colour_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", header)
            + b"".join(extra_chunks)
            + _chunk(b"IDAT", zlib.compress(raw, 9)) + _chunk(b"IEND", b""))


def _write(relative_path, data):
    path = os.path.join(HERE, relative_path)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    print(f"wrote {relative_path}")


def save_rgb(relative_path, img):
    """24-bit colour, no alpha channel; the picture must be fully opaque."""
    width, height = size_of(img)
    lines = []
    for row in img:
        if any(px[3] != 255 for px in row):
            raise ValueError(f"{relative_path}: an RGB picture cannot hold transparency")
        lines.append(bytes(c for px in row for c in px[:3]))
    _write(relative_path, _png(width, height, 8, 2, lines))


def save_rgba(relative_path, img):
    width, height = size_of(img)
    lines = [bytes(c for px in row for c in px) for row in img]
    _write(relative_path, _png(width, height, 8, 6, lines))


def save_palette(relative_path, img, bit_depth):
    """Palette PNG of 2 ** bit_depth colours at most (transparency in tRNS)."""
    width, height = size_of(img)
    colours = []
    index = {}
    for row in img:
        for px in row:
            if px[3] == 0:
                px = CLEAR
            if px not in index:
                index[px] = len(colours)
                colours.append(px)
    if len(colours) > 1 << bit_depth:
        raise ValueError(f"{relative_path}: {len(colours)} colours, more than {1 << bit_depth}")
    per_byte = 8 // bit_depth
    lines = []
    for row in img:
        ids = [index[CLEAR if px[3] == 0 else px] for px in row]
        line = bytearray()
        for start in range(0, width, per_byte):
            byte = 0
            group = ids[start:start + per_byte]
            for i, value in enumerate(group):
                byte |= value << (8 - bit_depth * (i + 1))
            line.append(byte)
        lines.append(bytes(line))
    chunks = [_chunk(b"PLTE", bytes(c for px in colours for c in px[:3]))]
    alphas = [px[3] for px in colours]
    if any(a != 255 for a in alphas):
        last = max(i for i, a in enumerate(alphas) if a != 255)
        chunks.append(_chunk(b"tRNS", bytes(alphas[:last + 1])))
    _write(relative_path, _png(width, height, bit_depth, 3, lines, chunks))


# --- The Hero -----------------------------------------------------------------

HERO_COLOURS = {
    ".": BLACK,
    "y": rgb("#f8b850"), "h": rgb("#d87818"), "H": rgb("#8c4810"),   # hair
    "b": rgb("#e03028"), "B": rgb("#901818"),                        # headband
    "s": rgb("#f8c890"), "S": rgb("#c88858"),                        # skin
    "e": rgb("#203060"),                                             # eyes
    "l": rgb("#80d860"), "g": rgb("#38a038"), "G": rgb("#1c6424"),   # tunic
    "w": rgb("#7a4418"), "k": rgb("#f8d040"),                        # belt, buckle
    "p": rgb("#e8dcb0"), "P": rgb("#a89870"),                        # trousers
    "n": rgb("#8a5020"), "N": rgb("#4c2c0c"),                        # boots
    "W": rgb("#ffffff"), "m": rgb("#c8d4e8"), "M": rgb("#7884a0"),   # blade
    "q": rgb("#f0c030"), "Q": rgb("#a07010"),                        # guard, pommel
}

# 24 x 30, drawn at twice this size for the window icon.
HERO_SMALL = [
    "....W...................",
    "...WmM..................",
    "...WmM..........h.......",
    "...WmM.....hh..hh.......",
    "...WmM....hhhhhhhh.hh...",
    "...WmM...hhhyhhhhyhhh...",
    "...WmM...hyyhhhyyhhhhH..",
    "...WmM...bbbbbbbbbbBbb..",
    "...WmM..HhhshhhshhhHBbb.",
    "...WmM..HsseesssseesH..b",
    "...WmM..HsseesssseesH...",
    "...WmM...ssssssssssS....",
    "...WmM...SsssSSsssSS....",
    "...WmM....SSsssssSS.....",
    ".QqqqqqQ...GSssSG.......",
    "...sssgggllllsslllgGG...",
    "...SsSgggllllllllggGG...",
    "....q....gllllllgggGG...",
    ".........gllllllgggsS...",
    ".........gglllllgggsS...",
    ".........wwwwkkwwwwsS...",
    ".........glllllgggGSS...",
    ".........gllllggggG.....",
    "..........ppp..ppP......",
    "..........ppp..ppP......",
    "..........ppP..pPP......",
    "..........nnn..nnN......",
    ".........nnnn..nnnN.....",
    ".........nnnN..nnnN.....",
    "........NNNNN..NNNNN....",
]


# 29 x 34, the same Hero with more detail, drawn at twice this size for
# the Hero page. Rows shorter than the width are filled with background.
HERO_LARGE = [
    "....W",
    "...WmM",
    "...WmM......hh..hh..h",
    "...WmM....hhhhhhhhhhhh",
    "...WmM...hhhyhhhhhyhhhh",
    "...WmM...hyyhhhhyyhhhhH",
    "...WmM..Hhyhhhhhyhhhhhh",
    "...WmM..HbbbbbbbbbbbbbBbb",
    "...WmM..HhhhshhhhhshhhHBbbb",
    "...WmM..HhsssssssssshH..bbb",
    "...WmM..HssWesssssWessH....b",
    "...WmM..HsseesssssseesH",
    "...WmM..HsseesssssseesH",
    "...WmM..HsssssssssssssH",
    "...WmM...ssssssSSSssssS",
    "...WmM....SsssssssssS",
    "...WmM.....SSsssssSS",
    ".QqqqqqQ....GSsssSG",
    "...ssssggglllllsllllgGGG",
    "...SsSsggglllllllllggGGG",
    "....q.....glllllllgggGGG",
    "..........gllllllggggGsS",
    "..........gllllllgggg.sS",
    "..........wwwwkkkwwww.sS",
    "..........gllllllgggG.SS",
    "..........gllllggggGG",
    "..........GGgggggggGG",
    "...........ppp...ppP",
    "...........ppP...pPP",
    "..........nnnn...nnnN",
    "..........nnnN...nnnN",
    ".........NNNNN...NNNNN",
]


def hero_icon():
    return scale_nearest(from_grid(HERO_SMALL, HERO_COLOURS), 2)


def hero_page():
    """The large Hero, twice size, before a blue glow, standing on grass."""
    rows = [row.ljust(29, ".") for row in HERO_LARGE]
    figure = scale_nearest(from_grid(rows, dict(HERO_COLOURS, **{".": CLEAR})), 2)
    width, height = 58, 68
    img = blank(width, height)
    cx, cy = 30, 28
    for y in range(height):
        for x in range(width):
            d = ((x - cx) ** 2 + ((y - cy) * 0.8) ** 2) ** 0.5
            glow = round(max(0.0, 1.0 - d / 44.0) * 12) / 12
            img[y][x] = (round(10 + 40 * glow), round(12 + 52 * glow), round(30 + 92 * glow), 255)
    floor_top = 60
    for y in range(floor_top, height):
        shade = (y - floor_top) / (height - 1 - floor_top)
        for x in range(width):
            img[y][x] = (round(28 + 24 * shade), round(84 + 40 * shade), round(32 + 12 * shade), 255)
    for x in range(width):
        img[floor_top][x] = rgb("#88d060")
    # A shadow on the grass around the boots.
    for y in range(floor_top + 1, height):
        for x in range(width):
            if ((x - 30) / 15) ** 2 + ((y - 65) / 2.5) ** 2 <= 1:
                r, g, b, a = img[y][x]
                img[y][x] = (r * 3 // 5, g * 3 // 5, b * 3 // 5, a)
    paste(img, figure, 0, height - len(figure) - 1)
    return img


# --- The About window's icon: a speech bubble holding a blue "i" ------------

ABOUT_COLOURS = {
    ".": CLEAR,
    "o": rgb("#303848"),    # outline
    "w": rgb("#ffffff"),    # bubble
    "g": rgb("#c8d0dc"),    # bubble shade
    "b": rgb("#2058d8"),    # letter
    "d": rgb("#103888"),    # letter shade
}

ABOUT_16 = [
    "................",
    "...oooooooooo...",
    "..owwwwwwwwwwo..",
    ".owwwwwbbwwwwwo.",
    ".owwwwwbdwwwwgo.",
    ".owwwwwwwwwwwgo.",
    ".owwwwbbbwwwwgo.",
    ".owwwwwbdwwwwgo.",
    ".owwwwwbdwwwwgo.",
    ".owwwwwbdwwwwgo.",
    ".owwwwbbbdwwwgo.",
    "..owwwwwwwwwgo..",
    "...owwoooooooo..",
    "...owo..........",
    "...oo...........",
    "................",
]


def about_icon_32():
    """Drawn from shapes: a rounded bubble with a tail, then the letter."""
    size = 32
    left, top, right, bottom, radius = 2, 2, 29, 23, 7

    def in_bubble(x, y):
        px, py = x + 0.5, y + 0.5
        if left <= px <= right + 1 and top <= py <= bottom + 1:
            cx = min(max(px, left + radius), right + 1 - radius)
            cy = min(max(py, top + radius), bottom + 1 - radius)
            if (px - cx) ** 2 + (py - cy) ** 2 <= radius ** 2:
                return True
        # The tail: a triangle from the bubble's lower edge down to the left.
        ax, ay, bx, by, tx, ty = 7.0, bottom, 18.0, bottom, 5.0, 30.5
        d1 = (px - bx) * (ay - by) - (ax - bx) * (py - by)
        d2 = (px - tx) * (by - ty) - (bx - tx) * (py - ty)
        d3 = (px - ax) * (ty - ay) - (tx - ax) * (py - ay)
        has_neg = d1 < 0 or d2 < 0 or d3 < 0
        has_pos = d1 > 0 or d2 > 0 or d3 > 0
        return py >= ay - 1 and not (has_neg and has_pos)

    inside = [[in_bubble(x, y) for x in range(size)] for y in range(size)]
    img = blank(size, size)
    for y in range(size):
        for x in range(size):
            if not inside[y][x]:
                continue
            edge = any(not (0 <= x + dx < size and 0 <= y + dy < size and inside[y + dy][x + dx])
                       for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
            img[y][x] = ABOUT_COLOURS["o" if edge else "w"]
    # A little shade along the inside of the lower and right edges.
    for y in range(size):
        for x in range(size):
            if img[y][x] == ABOUT_COLOURS["w"]:
                below = img[y + 1][x] == ABOUT_COLOURS["o"] and y > 12
                beside = img[y][x + 1] == ABOUT_COLOURS["o"] and x > 16
                if below or beside:
                    img[y][x] = ABOUT_COLOURS["g"]
    letter = [
        "...bbb...",
        "..bbbbd..",
        "..bbbdd..",
        "...ddd...",
        ".........",
        ".bbbbb...",
        ".bbbbd...",
        "...bbd...",
        "...bbd...",
        "...bbd...",
        "...bbd...",
        "...bbd...",
        ".bbbbbbd.",
        ".bbbbbbd.",
    ]
    paste(img, from_grid(letter, ABOUT_COLOURS), 12, 5)
    return img


# --- The eleven item-ring pictures, 17 x 17 each, in ring order ----------------

RING_COLOURS = {
    ".": CLEAR,
    "o": rgb("#2a1c14"),                                            # outline
    "W": rgb("#ffffff"),                                            # shine
    "r": rgb("#e83850"), "R": rgb("#a01c30"),                       # sweet
    "y": rgb("#f8e060"), "Y": rgb("#c8a020"),                       # wrapper, gold
    "d": rgb("#a8683c"), "c": rgb("#7c4624"), "C": rgb("#4c2810"),  # chocolate
    "m": rgb("#d8dce8"),                                            # foil
    "j": rgb("#b02870"), "J": rgb("#701448"), "k": rgb("#f8f0d0"),  # jam, label
    "n": rgb("#c88848"), "N": rgb("#8c5424"),                       # walnut
    "a": rgb("#a0f0ff"), "A": rgb("#40b8f0"),                       # sparkles
    "l": rgb("#70d848"), "g": rgb("#38a030"), "G": rgb("#1c6018"),  # herb
    "q": rgb("#f8d048"), "Q": rgb("#c09018"), "u": rgb("#fff0a0"),  # cup
    "t": rgb("#b87838"), "T": rgb("#845024"), "s": rgb("#909ca8"),  # barrel wood, hoops
    "p": rgb("#e8c888"), "P": rgb("#b08848"),                       # rope
    "v": rgb("#d83828"), "V": rgb("#982014"), "h": rgb("#f0e0c0"),  # drum
    "b": rgb("#a05c28"), "B": rgb("#6c3814"),                       # belt
    "f": rgb("#d0a060"), "F": rgb("#98683c"),                       # mallet wood
}

RING_ITEMS = [
    # Candy: a round sweet in a twisted yellow wrapper.
    [
        ".................",
        ".................",
        ".................",
        ".................",
        ".o.....ooo.....o.",
        ".oo...orrro...oo.",
        ".oyo.orWrrRo.oyo.",
        ".oyyorWrrrrRoyyo.",
        ".oyYorrrrrrRoYyo.",
        ".oyyorrrrrRRoyyo.",
        ".oyo.oRrrRRo.oyo.",
        ".oo...oRRRo...oo.",
        ".o.....ooo.....o.",
        ".................",
        ".................",
        ".................",
        ".................",
    ],
    # Chocolate: a bar of squares, half out of its red wrapper.
    [
        ".................",
        ".................",
        ".................",
        "..ooooooooooooo..",
        "..odcCdcCmrrrRo..",
        "..occCccCmrrrRo..",
        "..oCCCCCCmrrrRo..",
        "..odcCdcCmyyyYo..",
        "..occCccCmyyyYo..",
        "..oCCCCCCmyyyYo..",
        "..odcCdcCmrrrRo..",
        "..occCccCmrrrRo..",
        "..oCCCCCCmrrrRo..",
        "..ooooooooooooo..",
        ".................",
        ".................",
        ".................",
    ],
    # Royal Jam: a jar of dark red jam with a gold lid and a crowned label.
    [
        ".................",
        ".....ooooooo.....",
        "....oqqqqqqqo....",
        "....oQQQQQQQo....",
        ".....ooooooo.....",
        "....ojjjjjjjo....",
        "...ojWjjjjjjJo...",
        "..ojWkkkkkkkjJo..",
        "..ojWkqkqkqkjJo..",
        "..ojWkqqqqqkjJo..",
        "..ojjkkkkkkkjJo..",
        "..ojjjjjjjjjjJo..",
        "..ojjjjjjjjjJJo..",
        "..oJjjjjjjjjJJo..",
        "...oJJJJJJJJJo...",
        "....ooooooooo....",
        ".................",
    ],
    # Faerie Walnut: a wrinkled walnut with sparkles around it.
    [
        "..a..............",
        ".aAa.......a.....",
        "..a.......aAa....",
        "......ooooo.a....",
        "....oonnonnoo....",
        "...onnNnonNnno...",
        "...onNnnonnNno...",
        "..onnnNnonnnNno..",
        "..onNnnnonNnnno..",
        "..onnnNnonnNnNo..",
        "..onNnnnonnnNno..",
        "...onnNnonNnno...",
        "...oNnnnoNnNNo...",
        "....ooNNoNNoo.a..",
        "......ooooo..aAa.",
        "..............a..",
        ".................",
    ],
    # Medical Herb: a green leaf on a stem, with its veins.
    [
        ".................",
        "...........ooo...",
        ".........oollo...",
        "........ollllgo..",
        ".......olllGlgo..",
        "......ollGllggo..",
        ".....olllGlgggo..",
        ".....olGlGggGgo..",
        "....ollGGgggGo...",
        "....olllGgGggo...",
        "....olGGGggGo....",
        "....ollgGgggo....",
        ".....oggGggo.....",
        "....oGoooooo.....",
        "...oGo...........",
        "..oGo............",
        "..oo.............",
    ],
    # Cup of Wishes: a golden goblet with a star shining over it.
    [
        "........u........",
        ".......uWu.......",
        "........u........",
        "..ooooooooooooo..",
        "..oWuqqqqqqqqQo..",
        "..oWqqqqqqqqqQo..",
        "..ouqqqqqqqqQQo..",
        "...oqqqqqqqqQo...",
        "...oQqqqqqqQQo...",
        "....oQqqqqQQo....",
        ".....ooQqQoo.....",
        ".......oqo.......",
        ".......oQo.......",
        "......oqqQo......",
        "....ooqqqqQoo....",
        "....oQQQQQQQo....",
        ".....ooooooo.....",
    ],
    # Barrel: wooden staves bound by three iron hoops.
    [
        ".................",
        "......ooooo......",
        "....oottttToo....",
        "...ossssssssso...",
        "...ottTttTttTo...",
        "..ottTtttTtttTo..",
        "..ossssssssssso..",
        "..ottTtttTtttTo..",
        "..ottTtttTtttTo..",
        "..ottTtttTtttTo..",
        "..ossssssssssso..",
        "..ottTtttTtttTo..",
        "...ottTttTttTo...",
        "...ossssssssso...",
        "....ooTTTTToo....",
        "......ooooo......",
        ".................",
    ],
    # Magic Rope: a coil of rope with its loose end.
    [
        ".................",
        ".....ooooooo.....",
        "...oopppppppoo...",
        "..opPoooooooPpo..",
        ".opPoopppppoPPpo.",
        ".opoppPoooPpopPo.",
        ".opopPo...oPpoPo.",
        ".opopo.....opoPo.",
        ".opopo.....opoPo.",
        ".opopPo...oPpoPo.",
        ".opoPpPoooPPooPo.",
        ".oPPoPPPPPPoopPo.",
        "..oPPoooooooPPpo.",
        "...ooPPPPPPPoPo..",
        ".....oooooooPpo..",
        "...........oPpo..",
        "............oo...",
    ],
    # Flammie Drum: a red drum with a pale head and zigzag cords.
    [
        ".................",
        ".................",
        "....ooooooooo....",
        "..oohhhhhhhhhoo..",
        ".ohhhhhhhhhhhhho.",
        ".oohhhhhhhhhhhoo.",
        ".oYYooooooooooYo.",
        ".ovhvvvvhvvvvhVo.",
        ".ovvhvvhvhvvhvVo.",
        ".ovvvhhvvvhhvvVo.",
        ".ovvhvvhvhvvhvVo.",
        ".ovhvvvvhvvvvhVo.",
        ".oYYYYYYYYYYYYYo.",
        "..ooVVVVVVVVVoo..",
        "....ooooooooo....",
        ".................",
        ".................",
    ],
    # Moogle Belt: a leather strap with its holes, through a gold buckle.
    [
        ".................",
        ".................",
        ".................",
        ".................",
        "...ooooooo.......",
        "...oqqqqqo.......",
        "ooooqoooqoooooo..",
        "bbboqbbbqobbbbbo.",
        "bbboqsssqobbCbCbo",
        "BBBoqBBBqoBBBBBo.",
        "ooooqoooqoooooo..",
        "...oqqqqqo.......",
        "...oQQQQQo.......",
        "...ooooooo.......",
        ".................",
        ".................",
        ".................",
    ],
    # Midge Mallet: a small wooden mallet, its head banded at both ends.
    [
        ".................",
        ".................",
        "..ooooooooooooo..",
        ".oFoffffffffoFFo.",
        ".oFoWWfffffffoFo.",
        ".oFofffffffffoFo.",
        ".oFofffffffFFoFo.",
        ".oFoFFFFFFFFFoFo.",
        "..ooooooooooooo..",
        ".......otTo......",
        ".......otTo......",
        ".......otTo......",
        ".......otTo......",
        ".......otTo......",
        ".......otTo......",
        ".......oTTo......",
        "........oo.......",
    ],
]


# --- Desktop icons: the window icon on a black square --------------------------

DESKTOP_SIZES = (16, 24, 32, 48, 64, 128, 256)


def desktop_icon(hero, size):
    """The 48 x 60 Hero centred on a 60 x 60 black square, brought to size:
    whole-number enlargement where that fits, an exact halving or quartering
    where that comes within a pixel or two, area averaging otherwise. The
    square gets slightly rounded corners."""
    width, height = size_of(hero)
    side = max(width, height)
    square = blank(side, side, BLACK)
    paste(square, hero, (side - width) // 2, (side - height) // 2)
    if size >= side:
        factor = size // side
        content = scale_nearest(square, factor)
    else:
        divisor = next((d for d in (2, 3, 4, 5, 6) if side % d == 0 and 0 <= size - side // d <= 2), None)
        content = resample_box(square, side // divisor, side // divisor) if divisor else \
            resample_box(square, size, size)
    img = blank(size, size, BLACK)
    offset = (size - len(content)) // 2
    paste(img, content, offset, offset)
    radius = max(2.0, size / 10)
    for y in range(size):
        for x in range(size):
            cx = min(max(x + 0.5, radius), size - radius)
            cy = min(max(y + 0.5, radius), size - radius)
            d = ((x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2) ** 0.5
            cover = min(1.0, max(0.0, radius - d + 0.5))
            if cover < 1.0:
                r, g, b, a = img[y][x]
                img[y][x] = (r, g, b, round(a * cover))
    return img


def main():
    hero = hero_icon()
    save_rgb("icons/hero.png", hero)
    save_palette("pictures/hero-page.png", hero_page(), 8)
    save_palette("icons/about-32.png", about_icon_32(), 4)
    save_palette("icons/about-16.png", from_grid(ABOUT_16, ABOUT_COLOURS), 4)
    for number, rows in enumerate(RING_ITEMS):
        save_rgba(f"ring/{number}.png", from_grid(rows, RING_COLOURS))
    for size in DESKTOP_SIZES:
        save_rgba(f"icons/hicolor/{size}x{size}/apps/vantrel.png", desktop_icon(hero, size))


if __name__ == "__main__":
    main()
