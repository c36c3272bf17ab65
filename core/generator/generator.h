#pragma once
// Label generation: label documents filled with a pack's data and written in the printer's
// own language (ZPL, TSPL), or a machine-readable request for the bitmap path when the
// language cannot express the label. The module owns no files or tables; its one shared
// store is GeneratorState (counters). Generation runs on the calling command's thread, any
// number at once.
//
//   label_doc.h     the document model, its reader and bounds
//   placeholders.h  "{{field}}" filling from the label data
//   barcode_template.h  barcode templates written as one text with placeholders
//   config.h        printer configuration, profiles, symbology names, preparation, label size
//   rules.h         content rules for native texts and barcodes
//   plan.h          the capability analysis (GenerationPlan)
//   placement.h     whether each element lands on the label
//   text_volume.h   how much text a label's placeholders may make
//   zpl.h, tspl.h   the two native writers
//   native.h        generate_native_stream, GeneratorState and its summary
//   json_writers.h  the JSON answers of the generation commands

#include "core/generator/barcode_template.h"
#include "core/generator/config.h"
#include "core/generator/json_writers.h"
#include "core/generator/label_doc.h"
#include "core/generator/native.h"
#include "core/generator/placeholders.h"
#include "core/generator/placement.h"
#include "core/generator/plan.h"
#include "core/generator/rules.h"
#include "core/generator/text_volume.h"
#include "core/generator/tspl.h"
#include "core/generator/zpl.h"
