# Paragraph layout against QTextLayout on the same text and fonts, and drawing
# cached glyphs through the exact rasteriser.
brelo_find_qt()
brelo_bench(text_bench ${CMAKE_CURRENT_SOURCE_DIR}/text_bench.cpp DEPS platform_text Qt6::Gui)
target_compile_definitions(text_bench PRIVATE
  PLATFORM_TEXT_TESTDATA_DIR="${PROJECT_SOURCE_DIR}/platform/text/testdata")
