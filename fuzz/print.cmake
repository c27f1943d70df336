# Typed field values of the print dialog: text to real / integer and back, through the model.
tapestra_fuzz_target(fuzz_float_text fuzz_float_text.cpp tapestra_print tapestra_platform)
