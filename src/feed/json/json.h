#pragma once

// The JSON library: document model, parser and writers.
#include "feed/json/jsonarray.h"
#include "feed/json/jsondatetime.h"
#include "feed/json/jsonerror.h"
#include "feed/json/jsonobject.h"
#include "feed/json/jsonparser.h"
#include "feed/json/jsontextbuilder.h"
#include "feed/json/jsonvalue.h"
