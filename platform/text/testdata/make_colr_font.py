#!/usr/bin/python3
"""Writes colr_test.ttf: a tiny font whose glyph for "A" is a COLR v0 colour
glyph of two layers (a red square and, inside it, a smaller square in the
text colour). The colour-outline tests of the glyph scaler draw it.

Regenerate with Debian's python3-fonttools:  /usr/bin/python3 make_colr_font.py
"""
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib.tables import C_O_L_R_, C_P_A_L_


def square(x0, y0, x1, y1):
    pen = TTGlyphPen(None)
    pen.moveTo((x0, y0))
    pen.lineTo((x0, y1))
    pen.lineTo((x1, y1))
    pen.lineTo((x1, y0))
    pen.closePath()
    return pen.glyph()


glyph_order = [".notdef", "A", "outer", "inner"]
fb = FontBuilder(1000, isTTF=True)
fb.setupGlyphOrder(glyph_order)
fb.setupCharacterMap({ord("A"): "A"})
fb.setupGlyf({
    ".notdef": square(100, 0, 500, 700),
    "A": square(0, 0, 800, 800),
    "outer": square(0, 0, 800, 800),
    "inner": square(200, 200, 600, 600),
})
# The left side bearing must equal each glyph's xMin.
fb.setupHorizontalMetrics({".notdef": (1000, 100), "A": (1000, 0), "outer": (1000, 0), "inner": (1000, 200)})
fb.setupHorizontalHeader(ascent=800, descent=-200)
fb.setupNameTable({"familyName": "Probe Colr Test", "styleName": "Regular"})
fb.setupOS2(sTypoAscender=800, usWinAscent=800, usWinDescent=200)
fb.setupPost()
colr = C_O_L_R_.table_C_O_L_R_()
colr.version = 0
colr.ColorLayers = {"A": [C_O_L_R_.LayerRecord("outer", 0), C_O_L_R_.LayerRecord("inner", 0xFFFF)]}
fb.font["COLR"] = colr
cpal = C_P_A_L_.table_C_P_A_L_()
cpal.version = 0
cpal.numPaletteEntries = 1
cpal.palettes = [[C_P_A_L_.Color(red=255, green=0, blue=0, alpha=255)]]
fb.font["CPAL"] = cpal
fb.save("colr_test.ttf")
