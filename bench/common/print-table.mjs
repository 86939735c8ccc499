// Prints the rows of a report file (see report.mjs) as one table: node print-table.mjs FILE.
import { table } from './report.mjs';

console.log(table(process.argv[2]));
