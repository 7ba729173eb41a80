# Sources of the LH5 codec, added to the squeezer library.
set(SQZ_LH5_SOURCES lh5/pending.cpp)
