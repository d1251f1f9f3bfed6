#!/usr/bin/python3
"""Writes the editor's SVG icons into resources/.

Every icon is drawn here from a few shared primitives so that the set keeps one
style: a 32-unit grid (32 units across, or 32 high for the tall arrows), one stroke
weight with round caps and joins, filled shapes whose corners are rounded by a stroke
of their own colour, and only the colours of the editor's palette. The output sticks
to what JUCE's SVG parser draws: a viewBox, paths and basic shapes, fills, strokes and
linear gradients.

The logo's lettering is taken from the embedded Inter ExtraBold face, so this script
needs Debian's python3-fonttools (run it with /usr/bin/python3). Run it from anywhere;
it rewrites every icon, and the output is committed beside the script.
"""

import math
import os

from fontTools.pens.svgPathPen import SVGPathPen
from fontTools.pens.transformPen import TransformPen
from fontTools.ttLib import TTFont

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.dirname(HERE)

# The palette (see KTColours).
GREY_TEXT = "#545d67"
CONTROL_INACTIVE = "#4c4f58"   # the dark grey
SLIDER_INACTIVE = "#808b97"    # the mid grey
CONTROL_WHITE = "#eeeeee"
GREEN_ACTIVE = "#00ffbe"
GRADIENT_LEFT = "#0068ff"
GRADIENT_RIGHT = "#50d2a0"
EDITOR_BACKGROUND = "#29303a"
CONTROL_BACKGROUND = "#1d242c"
PANEL_CONTROL = "#16181e"      # the near black
GRADIENT = "url(#blueToTeal)"

STROKE = 2.5


def num(v):
    text = ("%.2f" % v).rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


def pts(points):
    return " ".join("%s %s" % (num(x), num(y)) for x, y in points)


# --- primitives -------------------------------------------------------------------

def line_path(d, colour, width=STROKE):
    return ('<path d="%s" fill="none" stroke="%s" stroke-width="%s" '
            'stroke-linecap="round" stroke-linejoin="round"/>' % (d, colour, num(width)))


def polyline(points, colour, closed=False):
    return line_path("M" + pts(points[:1]) + " L" + pts(points[1:]) + (" Z" if closed else ""), colour)


def solid_path(d, colour, rounding=STROKE):
    """A filled shape whose corners are rounded like the stroked icons' joins."""
    return ('<path d="%s" fill="%s" stroke="%s" stroke-width="%s" stroke-linejoin="round"/>'
            % (d, colour, colour, num(rounding)))


def solid_polygon(points, colour, rounding=STROKE):
    return solid_path("M" + pts(points[:1]) + " L" + pts(points[1:]) + " Z", colour, rounding)


def circle(cx, cy, r, fill=None, stroke=None):
    if stroke is not None:
        return ('<circle cx="%s" cy="%s" r="%s" fill="none" stroke="%s" stroke-width="%s"/>'
                % (num(cx), num(cy), num(r), stroke, num(STROKE)))
    return '<circle cx="%s" cy="%s" r="%s" fill="%s"/>' % (num(cx), num(cy), num(r), fill)


def rect(x, y, w, h, r, fill=None, stroke=None):
    if stroke is not None:
        return ('<rect x="%s" y="%s" width="%s" height="%s" rx="%s" fill="none" stroke="%s" '
                'stroke-width="%s"/>' % (num(x), num(y), num(w), num(h), num(r), stroke, num(STROKE)))
    return ('<rect x="%s" y="%s" width="%s" height="%s" rx="%s" fill="%s"/>'
            % (num(x), num(y), num(w), num(h), num(r), fill))


def rotate(points, degrees, cx, cy):
    a = math.radians(degrees)
    c, s = math.cos(a), math.sin(a)
    return [(cx + (x - cx) * c - (y - cy) * s, cy + (x - cx) * s + (y - cy) * c) for x, y in points]


def polar(cx, cy, r, degrees):
    a = math.radians(degrees)
    return (cx + r * math.cos(a), cy + r * math.sin(a))


def blue_to_teal(x1, x2):
    return ('<linearGradient id="blueToTeal" gradientUnits="userSpaceOnUse" x1="%s" y1="0" x2="%s" y2="0">'
            '<stop offset="0" stop-color="%s"/><stop offset="1" stop-color="%s"/></linearGradient>'
            % (num(x1), num(x2), GRADIENT_LEFT, GRADIENT_RIGHT))


def svg(width, height, parts, defs=""):
    # JUCE fits a drawable by the bounds of what it draws, not by its viewBox; an
    # invisible frame over the whole viewBox makes the two agree, so the margins and
    # the stroke weight stay the same from icon to icon.
    frame = '<rect x="0" y="0" width="%s" height="%s" fill="none"/>' % (num(width), num(height))
    body = "\n  ".join([frame] + parts)
    defs_block = "\n  <defs>%s</defs>" % defs if defs else ""
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%s" height="%s" viewBox="0 0 %s %s">%s\n  %s\n</svg>\n'
            % (num(width), num(height), num(width), num(height), defs_block, body))


# --- drawings: each takes its colour and returns the whole SVG ---------------------

def dice(colour):
    defs = blue_to_teal(4, 28) if colour == GRADIENT else ""
    pips = [(10.6, 10.6), (21.4, 10.6), (16, 16), (10.6, 21.4), (21.4, 21.4)]
    return svg(32, 32, [rect(4.25, 4.25, 23.5, 23.5, 5.5, stroke=colour)]
               + [circle(x, y, 2.3, fill=colour) for x, y in pips], defs)


def infinity(colour):
    defs = blue_to_teal(3, 29) if colour == GRADIENT else ""
    points = []
    for i in range(0, 97):
        t = 2 * math.pi * i / 96
        d = 1 + math.sin(t) ** 2
        points.append((16 + 12.4 * math.cos(t) / d, 8 + 13.6 * math.sin(t) * math.cos(t) / d))
    return svg(32, 16, [polyline(points, colour, closed=True)], defs)


def padlock(colour):
    return svg(32, 32, [
        rect(7.25, 14.25, 17.5, 13.5, 3, stroke=colour),
        line_path("M11.5 14.25 V9.5 A4.5 4.5 0 0 1 20.5 9.5 V10.5", colour),
        circle(16, 20, 1.9, fill=colour),
        line_path("M16 20 V23.25", colour),
    ])


def metronome(colour):
    return svg(32, 32, [
        polyline([(7.5, 27.5), (12, 4.5), (20, 4.5), (24.5, 27.5)], colour, closed=True),
        line_path("M10 21.5 H22", colour),
        line_path("M16 21.5 L19.4 9.5", colour),
        circle(18.2, 13.6, 2.1, fill=colour),
    ])


def eraser(colour):
    body = rotate([(5, 11.5), (27, 11.5), (27, 21.5), (5, 21.5)], -45, 16, 14.5)
    band = rotate([(13.5, 11.5), (13.5, 21.5)], -45, 16, 14.5)
    return svg(32, 32, [
        polyline(body, colour, closed=True),
        polyline(band, colour),
        line_path("M14 27.5 H27", colour),
    ])


def wide_triangle(colour, pointing_down):
    top, bottom = (4.5, 11.5) if pointing_down else (11.5, 4.5)
    return svg(32, 16, [solid_polygon([(6.5, top), (25.5, top), (16, bottom)], colour)])


def side_triangle(colour, pointing_right):
    back, tip = (5.5, 11.5) if pointing_right else (10.5, 4.5)
    return svg(16, 32, [solid_polygon([(back, 9), (back, 23), (tip, 16)], colour)])


def pencil(colour):
    # Drawn lying along x with its tip at the left, then turned to write down-left.
    outline = [(4, 16), (10, 12.25), (27, 12.25), (27, 19.75), (10, 19.75)]
    band = [(22, 12.25), (22, 19.75)]
    tip = [(10, 12.25), (10, 19.75)]
    angle = -45
    return svg(32, 32, [
        polyline(rotate(outline, angle, 16, 16), colour, closed=True),
        polyline(rotate(band, angle, 16, 16), colour),
        polyline(rotate(tip, angle, 16, 16), colour),
    ])


def cog(colour):
    points = []
    teeth = 8
    for i in range(teeth):
        a = i * 360 / teeth
        points += [polar(16, 16, 9.4, a - 14), polar(16, 16, 12.6, a - 8),
                   polar(16, 16, 12.6, a + 8), polar(16, 16, 9.4, a + 14)]
    return svg(32, 32, [polyline(points, colour, closed=True), circle(16, 16, 3.9, stroke=colour)])


def cross(colour):
    return svg(32, 32, [line_path("M9 9 L23 23 M23 9 L9 23", colour)])


def collapse(colour):
    return svg(32, 32, [
        line_path("M26.5 5.5 L18.5 13.5 M18.5 7.5 V13.5 H24.5", colour),
        line_path("M5.5 26.5 L13.5 18.5 M7.5 18.5 H13.5 V24.5", colour),
    ])


def tick(colour):
    return svg(32, 32, [polyline([(7, 16.5), (13, 22.5), (25, 10)], colour)])


def plus(colour):
    return svg(32, 32, [line_path("M16 8 V24 M8 16 H24", colour)])


def minus(colour):
    return svg(32, 32, [line_path("M8 16 H24", colour)])


def music_notes(colour):
    def head(cx, cy):
        return ('<ellipse cx="%s" cy="%s" rx="3.9" ry="2.9" transform="rotate(-22 %s %s)" fill="%s"/>'
                % (num(cx), num(cy), num(cx), num(cy), colour))
    return svg(32, 32, [
        head(8.6, 24.2), head(21.6, 21.2),
        line_path("M11.9 23.2 V8 M24.9 20.2 V5", colour),
        solid_polygon([(11.9, 7.2), (24.9, 4.2), (24.9, 8.2), (11.9, 11.2)], colour, 1),
    ])


def piano_square(colour):
    return svg(32, 32, [
        rect(4.25, 5.25, 23.5, 21.5, 3, stroke=colour),
        line_path("M12.1 18 V26.5 M19.9 18 V26.5", colour),
        rect(9.6, 5.25, 5, 13, 1.2, fill=colour),
        rect(17.4, 5.25, 5, 13, 1.2, fill=colour),
    ])


def piano_wide(colour):
    keys = [9.5, 16, 22.5]
    parts = [rect(3.25, 3.25, 25.5, 15.5, 2.5, stroke=colour)]
    parts += [line_path("M%s 12 V18.5" % num(x), colour) for x in keys]
    parts += [rect(x - 1.7, 3.25, 3.4, 8.75, 0.8, fill=colour) for x in keys]
    return svg(32, 22, parts)


def key(colour):
    return svg(32, 16, [
        circle(8.5, 8, 4.5, stroke=colour),
        line_path("M13 8 H27.5 M23 8 V12 M27.5 8 V11", colour),
    ])


def arrow_back(colour):
    return svg(32, 32, [
        line_path("M8 12 H19.5 A6.5 6.5 0 0 1 19.5 25 H11", colour),
        polyline([(13, 7), (8, 12), (13, 17)], colour),
    ])


def chevron(colour, direction):
    if direction in ("left", "right"):
        xs = (11, 5) if direction == "left" else (5, 11)
        return svg(16, 32, [polyline([(xs[0], 8), (xs[1], 16), (xs[0], 24)], colour)])
    ys = (5, 11) if direction == "down" else (11, 5)
    return svg(32, 16, [polyline([(8, ys[0]), (16, ys[1]), (24, ys[0])], colour)])


def waste_bin(colour):
    return svg(32, 32, [
        line_path("M6.5 9 H25.5", colour),
        line_path("M12.5 9 V6 H19.5 V9", colour),
        line_path("M9 9 L10.5 26.5 H21.5 L23 9", colour),
        line_path("M14 13.5 V22 M18 13.5 V22", colour),
    ])


def wedge(colour):
    return svg(10, 12, [solid_polygon([(2.5, 2.5), (7.5, 6), (2.5, 9.5)], colour, 1.5)])


def four_squares(colour):
    return svg(32, 32, [rect(x, y, 8.5, 8.5, 2, stroke=colour)
                        for y in (6.25, 17.25) for x in (6.25, 17.25)])


def tuning_fork(colour):
    return svg(32, 32, [line_path("M10.5 4.5 V13.5 A5.5 5.5 0 0 0 21.5 13.5 V4.5 M16 19 V28", colour)])


def stopwatch(colour):
    return svg(32, 32, [
        circle(16, 18, 10, stroke=colour),
        line_path("M16 8 V4.5 M12.5 4.5 H19.5 M24 9.5 L26 7.5", colour),
        line_path("M16 18 L20 13.5", colour),
    ])


def forte(colour):
    return svg(32, 32, [line_path("M24.5 7 C23 3.8 17.6 3.8 16.6 9 L13.6 23.5 C12.6 28.6 8.4 28.6 7.4 25.8 "
                                  "M11.5 13 H21", colour)])


def midi_socket(colour):
    pins = [polar(16, 15.5, 7, a) for a in (180, 225, 270, 315, 0)]
    return svg(32, 32, [circle(16, 16, 12.5, stroke=colour)]
               + [circle(x, y, 1.75, fill=colour) for x, y in pins]
               + [rect(14, 22.5, 4, 3.5, 1, fill=colour)])


def loudspeaker(colour):
    return svg(32, 32, [
        polyline([(5, 12.5), (10, 12.5), (16, 7), (16, 25), (10, 19.5), (5, 19.5)], colour, closed=True),
        line_path("M20.5 12 A5.5 5.5 0 0 1 20.5 20 M24 8.5 A10 10 0 0 1 24 23.5", colour),
    ])


def block_arrow(x_tail, x_tip, cy, shaft, head, head_length):
    """Outline of a solid arrow from x_tail to x_tip (either direction) on the line cy."""
    d = 1 if x_tip > x_tail else -1
    x_neck = x_tip - d * head_length
    return [(x_tail, cy - shaft), (x_neck, cy - shaft), (x_neck, cy - head), (x_tip, cy),
            (x_neck, cy + head), (x_neck, cy + shaft), (x_tail, cy + shaft)]


def thick_arrow(colour, right):
    x_tail, x_tip = (5.5, 26.5) if right else (26.5, 5.5)
    return svg(32, 32, [solid_polygon(block_arrow(x_tail, x_tip, 16, 2.8, 8, 9), colour)])


def ping_pong(colour):
    return svg(32, 32, [
        solid_polygon(block_arrow(5.5, 26.5, 10, 1.6, 5, 6.5), colour),
        solid_polygon(block_arrow(26.5, 5.5, 22, 1.6, 5, 6.5), colour),
    ])


def dot_cluster(colour):
    ring = [polar(16, 16, 8.6, 30 + 60 * i) for i in range(6)]
    return svg(32, 32, [circle(16, 16, 3.3, fill=colour)]
               + [circle(x, y, 2.4, fill=colour) for x, y in ring])


def footprints(colour):
    def foot(cx, cy, angle):
        parts = []
        for ex, ey, rx, ry in ((cx, cy, 3.4, 5.4), (cx + 0.3, cy + 9, 2.7, 2.5)):
            parts.append('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" transform="rotate(%s %s %s)" fill="%s"/>'
                         % (num(ex), num(ey), num(rx), num(ry), num(angle), num(cx), num(cy + 4), colour))
        return parts
    return svg(32, 32, foot(10, 8.5, -10) + foot(22, 14, 10))


def bulb():
    shade = ('<linearGradient id="bulbShade" gradientUnits="userSpaceOnUse" x1="0" y1="6" x2="0" y2="64">'
             '<stop offset="0" stop-color="#161b21"/><stop offset="0.35" stop-color="%s"/>'
             '<stop offset="1" stop-color="%s"/></linearGradient>' % (CONTROL_BACKGROUND, CONTROL_BACKGROUND))
    return svg(200, 70, [
        rect(0, 0, 200, 70, 35, fill=EDITOR_BACKGROUND),
        rect(6, 6, 188, 58, 29, fill="url(#bulbShade)"),
    ], shade)


def bracket_arrow(colour):
    return svg(32, 32, [
        line_path("M13.5 6.5 H8.5 A2.5 2.5 0 0 0 6 9 V23 A2.5 2.5 0 0 0 8.5 25.5 H13.5", colour),
        line_path("M12.5 16 H26", colour),
        polyline([(21, 11), (26, 16), (21, 21)], colour),
    ])


def logo():
    """The product logo, 812 by 196: a mark of four riff bars and the name."""
    font = TTFont(os.path.join(OUT, "Inter-ExtraBold.otf"))
    glyphs = font.getGlyphSet()
    cmap = font.getBestCmap()
    cap_height = font["OS/2"].sCapHeight
    units = font["head"].unitsPerEm

    text = "ZOTUNE"
    tracking = 0.035 * units
    advance = sum(glyphs[cmap[ord(c)]].width for c in text) + tracking * (len(text) - 1)
    left, right = 232, 804
    scale = min((right - left) / advance, 104 / cap_height)
    baseline = 98 + cap_height * scale / 2

    letters = []
    x = left
    for c in text:
        name = cmap[ord(c)]
        pen = SVGPathPen(glyphs, ntos=num)
        glyphs[name].draw(TransformPen(pen, (scale, 0, 0, -scale, x, baseline)))
        letters.append(pen.getCommands())
        x += (glyphs[name].width + tracking) * scale

    defs = ('<linearGradient id="markFill" gradientUnits="userSpaceOnUse" x1="8" y1="188" x2="188" y2="8">'
            '<stop offset="0" stop-color="%s"/><stop offset="1" stop-color="%s"/></linearGradient>'
            % (GRADIENT_LEFT, GRADIENT_RIGHT))
    bars = [(46, 70), (80, 112), (114, 52), (148, 90)]
    parts = [rect(8, 8, 180, 180, 46, fill="url(#markFill)")]
    parts += [rect(bx - 12, 150 - h, 24, h, 12, fill=CONTROL_WHITE) for bx, h in bars]
    parts += ['<path d="%s" fill="%s"/>' % (d, CONTROL_WHITE) for d in letters]
    return svg(812, 196, parts, defs)


# --- the set ----------------------------------------------------------------------

ICONS = [
    ("dice.svg", lambda: dice(GRADIENT)),
    ("dicedown.svg", lambda: dice(SLIDER_INACTIVE)),
    ("infinityactive.svg", lambda: infinity(GRADIENT)),
    ("infinityinactive.svg", lambda: infinity(GREY_TEXT)),
    ("lockdiceactive.svg", lambda: padlock(GREEN_ACTIVE)),
    ("lockdiceinactive.svg", lambda: padlock(GREY_TEXT)),
    ("ZotuneLogo3Ok.svg", logo),
    ("metronome.svg", lambda: metronome(GREY_TEXT)),
    ("erase.svg", lambda: eraser(GREY_TEXT)),
    ("erasedown.svg", lambda: eraser(CONTROL_WHITE)),
    ("stepperdec.svg", lambda: wide_triangle(GREY_TEXT, True)),
    ("stepperdecdown.svg", lambda: wide_triangle(CONTROL_WHITE, True)),
    ("stepperinc.svg", lambda: wide_triangle(GREY_TEXT, False)),
    ("stepperhdec.svg", lambda: side_triangle(GREY_TEXT, False)),
    ("stepperhdecdown.svg", lambda: side_triangle(SLIDER_INACTIVE, False)),
    ("stepperhinc.svg", lambda: side_triangle(GREY_TEXT, True)),
    ("stepperhincdown.svg", lambda: side_triangle(SLIDER_INACTIVE, True)),
    ("save.svg", lambda: pencil(SLIDER_INACTIVE)),
    ("savedown.svg", lambda: pencil(CONTROL_WHITE)),
    ("settings.svg", lambda: cog(SLIDER_INACTIVE)),
    ("settingsdown.svg", lambda: cog(CONTROL_WHITE)),
    ("close.svg", lambda: cross(GREY_TEXT)),
    ("closedown.svg", lambda: cross(SLIDER_INACTIVE)),
    ("collapseactive.svg", lambda: collapse(CONTROL_WHITE)),
    ("collapseinactive.svg", lambda: collapse(SLIDER_INACTIVE)),
    ("checkactive.svg", lambda: tick(GRADIENT_RIGHT)),
    ("checkinactive.svg", lambda: tick(CONTROL_INACTIVE)),
    ("plus.svg", lambda: plus(CONTROL_WHITE)),
    ("minus.svg", lambda: minus(CONTROL_WHITE)),
    ("plusdown.svg", lambda: plus(CONTROL_INACTIVE)),
    ("minusdown.svg", lambda: minus(CONTROL_INACTIVE)),
    ("notes.svg", lambda: music_notes(CONTROL_WHITE)),
    ("scale.svg", lambda: piano_square(CONTROL_WHITE)),
    ("scaledown.svg", lambda: piano_square(GRADIENT_RIGHT)),
    ("scalehover.svg", lambda: piano_square(SLIDER_INACTIVE)),
    ("lockstepsactive.svg", lambda: key(GRADIENT_LEFT)),
    ("lockstepsinactive.svg", lambda: key(CONTROL_INACTIVE)),
    ("locknotesactive.svg", lambda: key(GRADIENT_RIGHT)),
    ("resetlock.svg", lambda: arrow_back(GREY_TEXT)),
    ("resetlockdown.svg", lambda: arrow_back(SLIDER_INACTIVE)),
    ("arrowleft.svg", lambda: chevron(CONTROL_WHITE, "left")),
    ("arrowright.svg", lambda: chevron(CONTROL_WHITE, "right")),
    ("arrowdown.svg", lambda: chevron(CONTROL_WHITE, "down")),
    ("arrowup.svg", lambda: chevron(CONTROL_WHITE, "up")),
    ("remove.svg", lambda: waste_bin(GREY_TEXT)),
    ("removedown.svg", lambda: waste_bin(SLIDER_INACTIVE)),
    ("listarrow.svg", lambda: wedge(PANEL_CONTROL)),
    ("fastpresetsinactive.svg", lambda: four_squares(SLIDER_INACTIVE)),
    ("fastpresetsactive.svg", lambda: four_squares(CONTROL_WHITE)),
    ("pitchactive.svg", lambda: tuning_fork(CONTROL_WHITE)),
    ("pitchinactive.svg", lambda: tuning_fork(GREY_TEXT)),
    ("durationactive.svg", lambda: stopwatch(CONTROL_WHITE)),
    ("durationinactive.svg", lambda: stopwatch(CONTROL_INACTIVE)),
    ("velocityactive.svg", lambda: forte(CONTROL_WHITE)),
    ("velocityinactive.svg", lambda: forte(GREY_TEXT)),
    ("midiexport.svg", lambda: midi_socket(GREY_TEXT)),
    ("midiexportdown.svg", lambda: midi_socket(CONTROL_WHITE)),
    ("synthinactive.svg", lambda: loudspeaker(GREY_TEXT)),
    ("forwardarrow.svg", lambda: thick_arrow(GREY_TEXT, True)),
    ("forwardarrowdown.svg", lambda: thick_arrow(CONTROL_WHITE, True)),
    ("backwardsarrow.svg", lambda: thick_arrow(GREY_TEXT, False)),
    ("backwardsarrowdown.svg", lambda: thick_arrow(CONTROL_WHITE, False)),
    ("pingpongarrows.svg", lambda: ping_pong(GREY_TEXT)),
    ("pingpongarrowsdown.svg", lambda: ping_pong(CONTROL_WHITE)),
    ("denstiyOff.svg", lambda: dot_cluster(GREY_TEXT)),
    ("densityOn.svg", lambda: dot_cluster(CONTROL_WHITE)),
    ("stepcount.svg", lambda: footprints(GREY_TEXT)),
    ("bulbButton.svg", bulb),
    ("keyboardMode_Off.svg", lambda: piano_wide(GREY_TEXT)),
    ("keyboardMode_On.svg", lambda: piano_wide(CONTROL_WHITE)),
    ("presetexport.svg", lambda: bracket_arrow(GREY_TEXT)),
    ("presetexportdown.svg", lambda: bracket_arrow(CONTROL_WHITE)),
    ("removemapping.svg", lambda: cross(CONTROL_WHITE)),
]


def main():
    for name, draw in ICONS:
        with open(os.path.join(OUT, name), "w", encoding="utf-8", newline="\n") as f:
            f.write(draw())
    print("wrote %d icons" % len(ICONS))


if __name__ == "__main__":
    main()
