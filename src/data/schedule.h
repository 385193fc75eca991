// The schedule file YOTEIKA.DAT and its in-memory side, in four parts: the line format
// (schedule_line.h), the file on disk and its readers (schedule_file.h), the loaded month with
// its day marks (month_table.h), and the rewrite through which every change reaches the file
// (schedule_store.h).
#pragma once

#include "data/month_table.h"
#include "data/schedule_file.h"
#include "data/schedule_line.h"
#include "data/schedule_store.h"
