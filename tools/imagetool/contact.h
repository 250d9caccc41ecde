// Contact sheet: every picture of the sheet table, with its named rectangles outlined.
#pragma once
#include <string>

namespace vorlank::imagetool {

bool write_contact_sheet(const std::string& data_dir, const std::string& table_path, const std::string& out_png,
                         int scale, std::string& error);

}  // namespace vorlank::imagetool
