# Writes the package's machine-readable copyright file (Debian's copyright format 1.0) from the
# repository's two licence files, so the package always states the licences the sources carry.
# Run with: cmake -DSOURCE_DIR=<repository> -DOUTPUT=<file> -P copyright.cmake

# The format wants a licence's text indented by one space, with an empty line written as " .".
function(indented_licence_text licence_file result_var)
  file(READ ${licence_file} text)
  string(STRIP "${text}" text)
  # Mark empty lines first; the pattern is applied twice because neighbouring empty lines share the
  # line break between them, and one pass only sees every other one.
  string(REGEX REPLACE "\n[ \t]*\n" "\n.\n" text "${text}")
  string(REGEX REPLACE "\n[ \t]*\n" "\n.\n" text "${text}")
  string(REPLACE "\n" "\n " text " ${text}")
  string(APPEND text "\n")
  set(${result_var} "${text}" PARENT_SCOPE)
endfunction()

indented_licence_text(${SOURCE_DIR}/LICENSE mit_text)
indented_licence_text(${SOURCE_DIR}/LICENSE-Rubik-OFL.txt ofl_text)

file(WRITE ${OUTPUT} "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: vorn
Upstream-Contact: vorn developers <vorn@vorn.org>

Files: *
Copyright: 2026 the vorn developers
License: Expat

Files: page/Rubik-Light.woff2
Copyright: 2015 The Rubik Project Authors (https://github.com/googlefonts/rubik)
License: OFL-1.1

License: Expat
${mit_text}
License: OFL-1.1
${ofl_text}")
