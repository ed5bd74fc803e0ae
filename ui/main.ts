import * as ElementPlusIconsVue from '@element-plus/icons-vue'
import ElementPlus from 'element-plus'
import { createPinia } from 'pinia'
import { createApp } from 'vue'
import { createWebHistory } from 'vue-router'
// The kit's complete stylesheet comes first, the program's own rules after it.
import 'element-plus/dist/index.css'
import './style/index.css'
import App from './App.vue'
import { createAppRouter } from './router'
import { useThemeStore } from './store/theme'

const app = createApp(App)

// Screens name their icons ("Lock", "Search", ...) as global components.
for (const [name, component] of Object.entries(ElementPlusIconsVue)) {
  app.component(name, component)
}

// The router's first navigation runs the guard, which needs the vault store,
// so the store container goes in first.
app.use(createPinia())
app.use(createAppRouter(createWebHistory('/')))
app.use(ElementPlus)

// Creating the theme store applies the stored theme before anything is drawn.
const themeStore = useThemeStore()
themeStore.setTheme(themeStore.theme)

app.mount('#app')
