// LZH codec state kept in the workspace (tables, model and bit I/O fields).
#pragma once

struct TLzhState {};
