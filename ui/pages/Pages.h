#pragma once
// Every page of the main window (for code that reaches into several).
#include "ImageGroupBox.h"
#include "PgConf.h"
#include "PgCp540.h"
#include "PgDiagnostic.h"
#include "PgImage.h"
#include "PgMemory.h"
#include "PgPrograms.h"
#include "PgService.h"
#include "PgSystem.h"
#include "PgText.h"
