// Runs before the page is first drawn, so the host page's first frame already has the stored
// theme; the theme store (store/theme.ts) applies and keeps it from then on.
document.documentElement.setAttribute('data-theme', localStorage.getItem('theme') || 'light')
