// Version numbers and product texts, shared by the resource script and the program.
#pragma once

#define EMBERWISP_VERSION_NUMBERS 0, 1, 0, 1
#define EMBERWISP_FILE_VERSION "0.1.0.1"
#define EMBERWISP_PRODUCT_VERSION "0.1.0a"
#define EMBERWISP_PRODUCT_NAME "Emberwisp"
#define EMBERWISP_EXE_NAME "Emberwisp.exe"
#define EMBERWISP_COMPANY "Emberwisp Project"
#define EMBERWISP_COPYRIGHT "Copyright (C) 2026 Emberwisp Project"
#define EMBERWISP_WEB_ADDRESS "https://emberwisp.example.org"
