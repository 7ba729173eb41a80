// LH5 codec state kept in the workspace (tables and bit I/O fields).
#pragma once

struct TLh5State {};
