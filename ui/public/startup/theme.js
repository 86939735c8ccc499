// The theme's class on the root before the first paint, chosen as the theme provider chooses it:
// the stored choice, else the system's appearance.
(() => {
  let stored = null;
  try {
    stored = localStorage.getItem("ui-theme");
  } catch {
    // Without storage the provider follows the system too.
  }
  const dark =
    stored === "dark" || (stored !== "light" && matchMedia("(prefers-color-scheme: dark)").matches);
  document.documentElement.classList.add(dark ? "dark" : "light");
})();
