// Reads worksheets with SheetJS (the npm package xlsx) as a JavaScript
// program would: only the cells inside the sheet's range ("!ref") count.
// Prints one line per file:
//   <range> <cells> <cells outside the range> <numbers> <row of the bill>
// where the last field lists the types of the cells in the row holding the
// text given as the first argument (n number, s text).
//   node sheetjs_cells.js XLSX_MODULE_DIR TEXT FILE...
const [xlsxDir, marker, ...files] = process.argv.slice(2);
const XLSX = require(xlsxDir);
for (const file of files) {
  const sheet = XLSX.readFile(file).Sheets[XLSX.readFile(file).SheetNames[0]];
  const range = XLSX.utils.decode_range(sheet["!ref"] || "A1");
  let cells = 0, outside = 0, numbers = 0, markerRow = -1;
  for (const key of Object.keys(sheet)) {
    if (key[0] === "!") continue;
    const at = XLSX.utils.decode_cell(key);
    ++cells;
    if (at.r < range.s.r || at.r > range.e.r || at.c < range.s.c || at.c > range.e.c) ++outside;
    if (sheet[key].t === "n") ++numbers;
    if (sheet[key].v === marker) markerRow = at.r;
  }
  let types = "";
  if (markerRow >= 0)
    for (let c = range.s.c; c <= range.e.c; ++c) {
      const cell = sheet[XLSX.utils.encode_cell({ r: markerRow, c })];
      types += cell ? cell.t : "-";
    }
  console.log([sheet["!ref"], cells, outside, numbers, types || "none"].join(" "));
}
