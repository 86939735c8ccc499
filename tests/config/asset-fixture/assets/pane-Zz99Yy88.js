import "./app-Ab12Cd34.js";
export const pane = true;
